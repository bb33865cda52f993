#pragma once

#include <ctime>

// The GUI kit's date and time object: the local calendar date and clock
// time, as the system's clock and time zone give them. A test fixes what
// `Now` answers through ZafFixedDate, so files that carry a date compare
// byte for byte.
struct ZafDateData {
    int year = 1970;
    int month = 1;   // 1 to 12
    int day = 1;     // 1 to 31
    int hour = 0;    // 0 to 23
    int minute = 0;
    int second = 0;  // 0 to 60 (a leap second)

    // Now, in local time, or the date a ZafFixedDate in scope holds.
    static ZafDateData Now();
    // A moment in local time (localtime_r); the defaults above when the
    // moment has no calendar date.
    static ZafDateData FromTime(std::time_t moment);

    friend bool operator==(const ZafDateData&, const ZafDateData&) = default;
};

// While it lives, ZafDateData::Now answers its date; the clock again after.
// Scopes nest: the one made last holds.
class ZafFixedDate {
public:
    explicit ZafFixedDate(const ZafDateData& date);
    ~ZafFixedDate();
    ZafFixedDate(const ZafFixedDate&) = delete;
    ZafFixedDate& operator=(const ZafFixedDate&) = delete;

private:
    ZafDateData date_;
    const ZafDateData* previous_;
};
