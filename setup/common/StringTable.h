#pragma once

// The localized texts of setup and uninstall (UTF-8): id n is English, n plus
// a language offset (Language.h) the same text in that language.

#include <string>

// The text of id + the current language offset; "" when there is none.
std::string LoadLocalizedString(int id);
// The text of exactly this resource id; "" when there is none.
std::string LoadStringResource(long long resourceId);
