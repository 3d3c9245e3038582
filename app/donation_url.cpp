#include "app/donation_url.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

#include "app/build_texts.h"

std::string PercentEncodeGbk(std::string_view utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == iconv_t(-1)) return {};
  std::unique_ptr<void, int (*)(iconv_t)> closer(cd, iconv_close);
  std::string in(utf8);
  std::string out(in.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t src_left = in.size(), dst_left = out.size();
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == std::size_t(-1)) return {};
  out.resize(out.size() - dst_left);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : out) {
    encoded += '%';
    encoded += kHex[c >> 4];
    encoded += kHex[c & 0xF];
  }
  return encoded;
}

std::string BuildDonationUrl(const DonationParts& p) {
  const std::pair<const char*, std::string> query[] = {
      {"p0_Cmd", "Buy"},
      {"p1_MerId", p.merchant_id},
      {"p2_Order", ""},
      {"p3_Amt", "0.0"},
      {"p4_Cur", "CNY"},
      {"p5_Pid", PercentEncodeGbk("捐助软件：" + p.product)},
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
    url += key;
    url += '=';
    url += value;
  }
  return url;
}

const std::string& DonationUrl() {
  static const std::string url = BuildDonationUrl(
      {build_texts::DonationHost, build_texts::MerchantId, build_texts::DonationHmac, "Orvane内存整理器"});
  return url;
}
