/*
 * Turns fixed payment fields and the caller's parts into one request URL: DonationUrl supplies the
 * program's values, BuildDonationUrl joins them in array order, and only the product description
 * passes through PercentEncodeGbk.
 */
#include "app/donation_url.h"

#include "app/build_texts.h"

std::string PercentEncodeGbk(platform::SystemServices& system, std::string_view utf8) {
  const std::optional<std::string> gbk = system.Utf8ToGbk(utf8);
  // The URL is still built after a failed conversion, with p5_Pid left empty.
  if (!gbk) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // Unsigned, since a negative char from a GBK byte above 0x7F would index before kHex. ASCII is
  // escaped too: 'A' (0x41) gives "%41".
  for (unsigned char c : *gbk) {
    encoded += '%';
    encoded += kHex[c >> 4];
    encoded += kHex[c & 0xF];
  }
  return encoded;
}

std::string BuildDonationUrl(platform::SystemServices& system, const DonationParts& p) {
  const std::pair<const char*, std::string> query[] = {
      {"p0_Cmd", "Buy"},
      {"p1_MerId", p.merchant_id},
      {"p2_Order", ""},
      {"p3_Amt", "0.0"},
      {"p4_Cur", "CNY"},
      {"p5_Pid", PercentEncodeGbk(system, "捐助软件：" + p.product)},
      {"p6_Pcat", ""},
      {"p7_Pdesc", ""},
      {"p8_Url", ""},
      {"p9_SAF", "true"},
      {"pa_MP", ""},
      {"pd_FrpId", ""},
      {"pv_Ver", "2.0"},
      {"hmac", p.hmac},
  };
  std::string url = "https://" + p.host + "/app-merchant-proxy/controller.action?";
  bool first = true;
  for (const auto& [key, value] : query) {
    if (!first) url += '&';
    first = false;
    // Empty values keep their key, as in "p2_Order=&p3_Amt=0.0"; values are appended unescaped, so
    // they must arrive URL-ready.
    url += key;
    url += '=';
    url += value;
  }
  return url;
}

std::string DonationUrl(platform::SystemServices& system) {
  return BuildDonationUrl(
      system, {build_texts::DonationHost, build_texts::MerchantId, build_texts::DonationHmac, "Orvane内存整理器"});
}
