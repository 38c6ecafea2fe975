#pragma once
#include <QPixmap>
#include <QVector>
#include <QWidget>

// A lamp on a skinned face, painted from the skin's picture of each of its
// states (the first is off; shuffle has two, repeat three); a click asks
// for the switch (the owner decides and calls setState).
class TToggleMark : public QWidget {
    Q_OBJECT
public:
    struct State {
        QString picture;   // of the skin, e.g. "player/shuffleMark_on.png"
        QString caption;   // what the lamp says in that state
    };
    TToggleMark(QWidget* parent, const QRect& place, const QVector<State>& states);
    void setState(int state);   // outside the states: nothing changes
    int state() const { return state_; }
    bool isOn() const { return state_ > 0; }
    QString caption() const { return captions_.value(state_); }

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void loadPictures();   // from the current skin

    QStringList names_;
    QVector<QPixmap> pictures_;
    QStringList captions_;
    int state_ = 0;
};
