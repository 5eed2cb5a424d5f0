#include "ui/Warstat.h"

// The batch options window arrives with batch modeling; until then the
// statistics button opens nothing.
void ShowBatchOptions(QWidget*) {}
