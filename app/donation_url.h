#pragma once
// The donation request: the payment gateway's merchant page with the query it expects, keys
// in its order, the product description percent-encoded in GBK.
#include <string>
#include <string_view>

#include "platform/services.h"

struct DonationParts {
  std::string host;         // the gateway's host name
  std::string merchant_id;  // decimal digits
  std::string hmac;         // 32 lower-case hex digits
  std::string product;      // UTF-8 product name
};

// Every byte of `utf8` converted to GBK by the system, written as "%" and two upper-case hex
// digits; empty when the text cannot be converted.
std::string PercentEncodeGbk(platform::SystemServices& system, std::string_view utf8);
std::string BuildDonationUrl(platform::SystemServices& system, const DonationParts& parts);
// The program's own, from its build-time texts.
std::string DonationUrl(platform::SystemServices& system);
