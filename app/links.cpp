// The contact and donation links of the main window.
#include "app/build_texts.h"
#include "app/donation_url.h"
#include "app/frm_main.h"
#include "app/label_colours.h"

namespace {
constexpr toolkit::Colour kHover = 0x0000FF;   // red
using label_colours::kBlue;
using label_colours::kText;
constexpr int kMail = 6, kDonation = 7, kHomepage = 10;
}  // namespace

void frmMain::lbl_MouseMove(int index) {
  if (index == kMail || index == kDonation || index == kHomepage) lbl(index).SetForeColor(kHover);
}

void frmMain::Form_MouseMove(int, int, double, double) {
  // Links return to rest only over the bare window, not over other controls.
  lbl(kMail).SetForeColor(kText);
  lbl(kDonation).SetForeColor(kText);
  lbl(kHomepage).SetForeColor(kBlue);
}

void frmMain::lbl_Click(int index) {
  switch (index) {
    case kDonation:
      // Each click opens one more browser window; the previous one is let go, never closed.
      m_Browser = system_.CreateBrowser();
      if (m_Browser) {
        m_Browser->SetVisible(true);
        m_Browser->Navigate(DonationUrl(system_));
      }
      break;
    case kMail:
      system_.ShellExecuteA(hWnd(), "open", std::string("mailto:") + build_texts::ContactEmail, nullptr, nullptr, 0);
      break;
    case kHomepage:
      system_.ShellExecuteA(hWnd(), "open", build_texts::HomepageUrl, nullptr, nullptr, 0);
      break;
    default:
      break;
  }
}
