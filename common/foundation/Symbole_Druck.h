// Button images of the print program's windows, loaded from the program's resources: RAUS (the
// cancel and close buttons), OK and ADRUCK. A missing image gives an empty icon.
#pragma once

#include <QIcon>

namespace edk
{

QIcon RAUS();
QIcon OK();
// The three optional values go to the loader as they are: a load option (unused here), the
// width and the height (0: the image's own size).
QIcon ADRUCK(int loadOption = 0, int width = 0, int height = 0);

} // namespace edk
