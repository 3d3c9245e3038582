#pragma once
// The donation request: the payment gateway's merchant page with the query it expects, keys
// in its order, the product description percent-encoded in GBK.
#include <string>
#include <string_view>

struct DonationParts {
  std::string host;         // the gateway's host name
  std::string merchant_id;  // decimal digits
  std::string hmac;         // 32 lower-case hex digits
  std::string product;      // UTF-8 product name
};

// Every byte of `utf8` converted to GBK, written as "%" and two upper-case hex digits; empty
// when the text cannot be converted.
std::string PercentEncodeGbk(std::string_view utf8);
std::string BuildDonationUrl(const DonationParts& parts);
// The program's own, from its build-time texts.
const std::string& DonationUrl();
