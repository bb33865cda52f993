/*
 * Gives local dates from the clock, or from the innermost fixed date while one is in scope.
 */
#include "platform/ZafDate.h"

namespace {

// The date a test fixed; null: the clock. One thread, as everywhere here.
const ZafDateData* fixedDate = nullptr;

}  // namespace

ZafDateData ZafDateData::Now()
{
    if (fixedDate)
        return *fixedDate;
    return FromTime(std::time(nullptr));
}

ZafDateData ZafDateData::FromTime(std::time_t moment)
{
    ZafDateData date;
    std::tm local{};
    // The value -1 is what time() returns on failure, so it yields the defaults.
    if (moment == static_cast<std::time_t>(-1) || !localtime_r(&moment, &local))
        return date;
    // tm counts years from 1900 and months from 0: 100 and 0 are January 2000.
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    date.hour = local.tm_hour;
    date.minute = local.tm_min;
    date.second = local.tm_sec;
    return date;
}

ZafFixedDate::ZafFixedDate(const ZafDateData& date) : date_(date), previous_(fixedDate)
{
    fixedDate = &date_;
}

ZafFixedDate::~ZafFixedDate()
{
    // Right only when scopes end in reverse order of their making.
    fixedDate = previous_;
}
