#pragma once
#include <QFileDialog>

// The add button's dialog: songs and playlist files of every kind the
// player reads (any case), or all files; a folder chosen in it is taken as
// it is (its songs are added), while a double click still opens it.
class AddDialog : public QFileDialog {
public:
    AddDialog(QWidget* parent, const QString& folder);
    void accept() override;
};
