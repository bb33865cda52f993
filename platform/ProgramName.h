#pragma once

// The name and version every written file gives as its producer.
inline constexpr const char* PROGRAM_VERSION_TEXT = "Vantoric V3.20";
