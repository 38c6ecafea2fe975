#pragma once
#include <QDialog>

class QTimer;
class QLabel;
class TIndicator;
class TScrollingCreditsBox;
class TLedScroll;

// The about window: LED title, scrolling credits and the closing countdown.
// Shown modally by the player window.
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* owner = nullptr);

    TIndicator* Indicator1;
    TScrollingCreditsBox* ScrollingCreditsBox1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
    TLedScroll* LedScroll1;
    QTimer* Timer1;

public slots:
    void FormActivate();
    void Timer1Timer();
    void Indicator1MouseDown();
    void ScrollingCreditsBox1Click();
    void LedScroll1Click();

protected:
    bool event(QEvent*) override;   // activation runs FormActivate
    void showEvent(QShowEvent*) override;      // centred on the screen
    void keyPressEvent(QKeyEvent*) override;   // closes only by itself

private:
    bool activatedSinceShow_ = false;
};

extern TForm5* Form5;
extern int CloseCounter;
extern bool CreditsRunning;
