// The SMART report that follows the engine's SMART-ready status.
#include "ui/QCToolboxDlg.h"

// The report dialogs come with the drive actions; until then the SMART-ready
// status shows nothing.
void QCToolboxDlg::OnShowSmartData() {}
