#pragma once
#include <QColor>
#include <QWidget>

// A small lamp and its caption on a skinned face: lit when on, dim when
// off; a click asks for the switch (the owner decides and calls setOn).
class TToggleMark : public QWidget {
    Q_OBJECT
public:
    TToggleMark(QWidget* parent, const QRect& place, const QString& caption);
    void setOn(bool on, const QString& caption = QString());   // empty caption: keep it
    bool isOn() const { return on_; }
    QString caption() const { return caption_; }

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QString caption_;
    bool on_ = false;
};
