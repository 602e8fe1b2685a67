#pragma once

// The C library's letter case rules for the whole process: those of the C locale, whatever
// language the user runs in; its character set (UTF-8) stays. The libraries under the program
// compare their keywords with strcasecmp: the ODBC driver manager takes "Driver=" for DRIVER,
// FreeTDS "tds_version" for TDS_Version. Under a Turkish locale the C library holds I and i
// for two letters (i's capital is İ there), so those keywords stop matching and no connection
// string with "Driver=" finds its driver. Call once at start, after the application object
// (which sets the user's locale) and before any database work.
void keepNeutralCaseRules();
