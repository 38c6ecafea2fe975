#pragma once
#include <QColor>
#include <QGuiApplication>
#include <QPalette>

// The standard named colours the skinned controls are set up with.
namespace namedcolor {
inline const QColor clBlack(0x00, 0x00, 0x00);
inline const QColor clGray(0x80, 0x80, 0x80);   // not Qt::gray, which is #A0A0A4
inline const QColor clNavy(0x00, 0x00, 0x80);
inline const QColor clBlue(0x00, 0x00, 0xFF);
inline const QColor clAqua(0x00, 0xFF, 0xFF);
inline const QColor clLime(0x00, 0xFF, 0x00);
inline const QColor clYellow(0xFF, 0xFF, 0x00);
inline const QColor clRed(0xFF, 0x00, 0x00);
// The platform's button face.
inline QColor clBtnFace() { return QGuiApplication::palette().color(QPalette::Button); }
} // namespace namedcolor
