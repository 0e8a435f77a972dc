// The message a task's result code shows: a title ("Successed" or "Failed") and a text, in the
// user's language.
#pragma once

#include <QString>

// False for a code that shows no message.
bool TaskResultMessage(int code, QString* title, QString* text);
