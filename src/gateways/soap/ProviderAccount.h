#pragma once
#include <QString>

// The provider account values of section "SMS", read once at start by the data module and
// handed to the gateways.
struct ProviderAccount {
  QString userName;       // "SMS Username"
  QString password;       // "SMS Password"
  QString sender;         // the sender name ("Ulakhan")
  QString accountNumber;  // "SMS Account Number"
  QString shortNumber;    // "SMS Short Number"
};
