// Made by make_date_cases.py from Python's email.utils and time. Do not edit.
#pragma once
#include <cstdint>

struct ParseCase { const char* text; bool suite_ok; int year, mon, mday, hour, min, sec, zone_min; const char* why; };
inline const ParseCase kParseCases[] = {
    {"Sun, 06 Nov 1994 08:49:37 GMT", true, 1994, 10, 6, 8, 49, 37, 0, ""},
    {"Sunday, 06-Nov-94 08:49:37 GMT", true, 1994, 10, 6, 8, 49, 37, 0, ""},
    {"Sun Nov  6 08:49:37 1994", true, 1994, 10, 6, 8, 49, 37, 0, ""},
    {"Thu, 01 Jan 1970 00:00:00 GMT", true, 1970, 0, 1, 0, 0, 0, 0, ""},
    {"Tue, 29 Feb 2000 23:59:59 GMT", true, 2000, 1, 29, 23, 59, 59, 0, ""},
    {"Wed, 31 Dec 2036 12:00:00 GMT", true, 2036, 11, 31, 12, 0, 0, 0, ""},
    {"Mon, 15 Mar 2004 10:20:30 -0800", true, 2004, 2, 15, 10, 20, 30, -480, ""},
    {"Mon, 15 Mar 2004 10:20:30 +0130", true, 2004, 2, 15, 10, 20, 30, 90, ""},
    {"Fri, 09 Jul 2049 01:02:03 GMT", true, 2049, 6, 9, 1, 2, 3, 0, ""},
    {"Fri, 09 Jul 49 01:02:03 GMT", true, 2049, 6, 9, 1, 2, 3, 0, ""},
    {"Sat, 01 Jan 1994 00:00:00 +0000", true, 1994, 0, 1, 0, 0, 0, 0, ""},
    {"06 Nov 1994 08:49:37 GMT", true, 1994, 10, 6, 8, 49, 37, 0, ""},
    {"Sun, 06 November 1994 08:49:37 GMT", false, 1994, 10, 6, 8, 49, 37, 0, "only three-letter month names"},
    {"Sun, 06 nov 1994 08:49:37 GMT", false, 1994, 10, 6, 8, 49, 37, 0, "month names are case sensitive"},
    {"Sun, 32 Nov 1994 08:49:37 GMT", false, 1994, 10, 32, 8, 49, 37, 0, "day out of range"},
    {"Sun, 06 Nov 1994 24:00:00 GMT", false, 1994, 10, 6, 24, 0, 0, 0, "hour out of range"},
    {"Sun, 06 Nov 1994 08:49", false, 1994, 10, 6, 8, 49, 0, 0, "cut short"},
    {"", false, 0, 0, 0, 0, 0, 0, 0, "Python refuses it too"},
};
struct TimeCase { uint32_t seconds; int year, mon, mday, hour, min, sec, wday, yday; const char* formatted; };
inline const char kFormat[] = "%a %b %d %H:%I:%M:%S %m/%d/%y %Y %p %%";
inline const TimeCase kTimeCases[] = {
    {0u, 1970, 0, 1, 0, 0, 0, 4, 0, "Thu Jan 01 00:12:00:00 01/01/70 1970 AM %"},
    {86399u, 1970, 0, 1, 23, 59, 59, 4, 0, "Thu Jan 01 23:11:59:59 01/01/70 1970 PM %"},
    {951782400u, 2000, 1, 29, 0, 0, 0, 2, 59, "Tue Feb 29 00:12:00:00 02/29/00 2000 AM %"},
    {951868800u, 2000, 2, 1, 0, 0, 0, 3, 60, "Wed Mar 01 00:12:00:00 03/01/00 2000 AM %"},
    {978307199u, 2000, 11, 31, 23, 59, 59, 0, 365, "Sun Dec 31 23:11:59:59 12/31/00 2000 PM %"},
    {1099999999u, 2004, 10, 9, 11, 33, 19, 2, 313, "Tue Nov 09 11:11:33:19 11/09/04 2004 AM %"},
    {2147483647u, 2038, 0, 19, 3, 14, 7, 2, 18, "Tue Jan 19 03:03:14:07 01/19/38 2038 AM %"},
    {4102444800u, 2100, 0, 1, 0, 0, 0, 5, 0, "Fri Jan 01 00:12:00:00 01/01/00 2100 AM %"},
    {4107542399u, 2100, 1, 28, 23, 59, 59, 0, 58, "Sun Feb 28 23:11:59:59 02/28/00 2100 PM %"},
    {4294967295u, 2106, 1, 7, 6, 28, 15, 0, 37, "Sun Feb 07 06:06:28:15 02/07/06 2106 AM %"},
};
