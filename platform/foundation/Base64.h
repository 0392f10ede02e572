#pragma once

#include <string>

#include "platform/foundation/Value.h"

namespace Foundation {

// Standard Base64 ("+" and "/", "=" padding, no line breaks), as Data's base64EncodedString() writes it.
std::string base64Encoded(const Data& data);

}  // namespace Foundation
