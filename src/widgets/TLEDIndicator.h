#pragma once
#include <QWidget>

// Numeric seven-segment LED read-out. Starts at 0; a value whose decimal
// text is longer than NumDigits characters is not taken.
class TLEDIndicator : public QWidget {
    Q_OBJECT
public:
    TLEDIndicator(QWidget* parent, const QRect& place, int numDigits = 3);
    void setValue(int v);
    int value() const { return value_; }
    int numDigits() const { return numDigits_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int value_ = 0;
    int numDigits_;
};
