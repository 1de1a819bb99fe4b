/*
 * Both conversions go through UTF-8, the form that the kvo functions and QString share.
 */
#include "Cp1251.h"

#include <kvo/cp1251.h>

namespace tkr {

QString fromCp1251(const std::string& bytes) { return QString::fromStdString(kvo::cp1251ToUtf8(bytes)); }

std::string toCp1251(const QString& text) { return kvo::utf8ToCp1251(text.toStdString()); }

}  // namespace tkr
