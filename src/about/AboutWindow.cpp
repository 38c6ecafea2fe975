// Placeholder until the about window lands.
#include "about/AboutWindow.h"
#include <QEvent>
TForm5* Form5 = nullptr;
int CloseCounter = 1;
bool CreditsRunning = true;
TForm5::TForm5(QWidget* owner) : QDialog(owner, Qt::FramelessWindowHint) { setWindowTitle("Orlix About"); resize(484, 182); }
void TForm5::FormActivate() {}
void TForm5::Timer1Timer() {}
void TForm5::Indicator1MouseDown() {}
void TForm5::ScrollingCreditsBox1Click() {}
void TForm5::LedScroll1Click() { close(); }
bool TForm5::event(QEvent* e) { return QDialog::event(e); }
