// The program's own button images, drawn with QPainter: one function per kind of button, so
// that every window puts the same picture on the same kind of button (close, confirm, save,
// print, file choice, new, delete, search, undo, edit; green and red marks for complete and
// incomplete tab pages), the tool-bar strip of the main menu and the program icon. Both programs
// use them (certdesk puts DRUCKEN and RAUS on its print and cancel buttons).
#pragma once

#include <QIcon>
#include <QPixmap>

namespace edk::icons
{

QIcon RAUS();    // close / cancel
QIcon OK();      // confirm
QIcon SAFE();    // save
QIcon DRUCKEN(); // print
// The print image at `width` x `height` (the load option is accepted and not used).
QIcon ADRUCK(int loadOption = 0, int width = 32, int height = 32);
QIcon DATEI();  // file or folder choice
QIcon NEU();    // new record
QIcon DELETE(); // delete
QIcon SUCHE();  // search
QIcon UNDO();   // undo
QIcon EDIT12(); // edit
QIcon GRUEN8(); // tab page complete (8 x 8)
QIcon ROT8();   // tab page incomplete (8 x 8)
QIcon DISK();
QIcon AUGE();
QIcon AKOPF21();
// The program icon of the main window.
QIcon programIcon();

// The tool-bar strip: 42 images of 16 x 16 side by side (672 x 16).
QPixmap TOOLBGP1();

// Image `number` (1 = leftmost) of the tool-bar strip.
QIcon toolBarImage(int number);

// The table browser's tool bar, 16 x 16 images in the order of its buttons: 1 close, 2 open
// file, 3 first, 4 previous, 5 next, 6 last record, 7 new record, 8 delete record, 9 form view,
// 10 table view, 11 file structure, 12 search, 13 replace, 14 append, 15 record info. Other
// numbers give an empty icon.
QIcon browserImage(int number);

} // namespace edk::icons
