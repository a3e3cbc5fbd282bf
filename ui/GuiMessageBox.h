// The user interface's answer to MessageBoxA: the question shows as a
// message box on the GUI thread over the main dialog, and a caller on
// another thread waits until it is answered. Once the dialog is gone, a
// question gets the answer that changes nothing, without touching it.
#pragma once

class QWidget;

namespace guimessagebox {

// Installs the platform's message-box handler with parent as the boxes' parent.
void Install(QWidget* parent);
// Restores the platform's default handler when parent is the installed one.
void Uninstall(QWidget* parent);

// Shows one box on the calling (GUI) thread and answers with an ID* code.
int ShowBox(QWidget* parent, const char* text, const char* caption, unsigned type);

} // namespace guimessagebox
