// File names between the toolkit and the program. The program keeps a name
// as the bytes the system gives; the toolkit holds Unicode text, in which a
// name that is no valid UTF-8 cannot be told exactly.
#pragma once

#include <QString>
#include <string>

namespace orv {

// A name, or a message that holds one, for the screen: every byte that is
// not part of a UTF-8 character shows as \xHH.
QString ShownName(const std::string& bytes);

// The bytes of the file a file dialog chose: its text as UTF-8, with every
// part of the path that names nothing replaced by the one entry of its
// folder that the toolkit shows so (a name with bytes that are no UTF-8).
std::string FileNameBytes(const QString& chosen);

}  // namespace orv
