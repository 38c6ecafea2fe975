#pragma once
#include <QAbstractListModel>
#include <QString>
#include <QVector>
#include <QWidget>

class QLineEdit;
class QListView;
namespace orlix {
class Player;
}

// Jump to a song: typing filters the list by the words of each entry
// (without regard to case or accents); Enter plays the one chosen.
class JumpWindow : public QWidget {
    Q_OBJECT
public:
    JumpWindow(orlix::Player* player, QWidget* owner);

    // Shown with an empty filter, the field focused.
    void open();
    // The rows matching `text`, in list order.
    QVector<int> matches(const QString& text) const;
    // Plays the chosen entry and closes.
    void playChosen();

    QLineEdit* field() const { return field_; }
    QListView* view() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Rows;
    void refilter();
    void indexEntries();
    orlix::Player* player_;
    QLineEdit* field_;
    QListView* view_;
    Rows* rows_;
    QVector<QString> folded_;   // each entry without case or accents
    bool stale_ = true;
};

// An entry's text for matching: lower case, accents dropped.
QString foldForMatching(const QString& text);
