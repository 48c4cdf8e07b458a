// The bytes of the procedures' texts, ISO-8859-1, as Qt strings.
#ifndef FLEETSCAN_RUNTIME_GUI_LATIN1_H_
#define FLEETSCAN_RUNTIME_GUI_LATIN1_H_

#include <QString>
#include <string_view>

namespace fleetscan::rt {

inline QString FromLatin1(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_GUI_LATIN1_H_
