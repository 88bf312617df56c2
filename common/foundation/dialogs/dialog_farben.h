// Solid backgrounds of the value texts and text areas of the common dialogs.
#pragma once

#include <QBrush>
#include <QPalette>
#include <QWidget>

namespace edk::dialogs
{

// Fills the widget's background (labels: Window; edit fields: Base) with `brush`.
inline void hintergrund(QWidget* w, const QBrush& brush)
{
    QPalette pal = w->palette();
    pal.setBrush(QPalette::Window, brush);
    pal.setBrush(QPalette::Base, brush);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace edk::dialogs
