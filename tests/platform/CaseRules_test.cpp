#include "platform/CaseRules.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "support/TestEnv.h"

#ifndef _WIN32
namespace {

// The process's C locale as it was, back at the end.
class SavedLocale {
 public:
  SavedLocale() : m_all(std::setlocale(LC_ALL, nullptr)) {}
  ~SavedLocale() { std::setlocale(LC_ALL, m_all.c_str()); }

 private:
  std::string m_all;
};

// A program started in a Turkish locale: the C library's case rules are made neutral again,
// so keywords match as the driver manager and FreeTDS expect; UTF-8 and the locale's other
// parts stay.
TEST(CaseRules, aTurkishLocaleKeepsKeywordsMatching) {
  QString why;
  const QString dir = turkishLocaleDir(&why);
  if (dir.isEmpty())
    GTEST_SKIP() << why.toStdString();
  SavedLocale saved;
  const QByteArray old = qgetenv("LOCPATH");
  qputenv("LOCPATH", dir.toLocal8Bit());
  const bool turkish = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
  if (old.isEmpty())
    qunsetenv("LOCPATH");
  else
    qputenv("LOCPATH", old);
  ASSERT_TRUE(turkish);
  ASSERT_NE(strcasecmp("DRIVER", "Driver"), 0) << "the Turkish locale's own rules: I and i apart";

  keepNeutralCaseRules();
  EXPECT_EQ(strcasecmp("DRIVER", "Driver"), 0);
  EXPECT_EQ(strcasecmp("tds_version", "TDS_Version"), 0);
  EXPECT_EQ(std::mbstowcs(nullptr, "ığİŞ", 0), 4u) << "UTF-8 is still the character set";
  EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "tr_TR.UTF-8");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "tr_TR.UTF-8");
  keepNeutralCaseRules();  // a second call changes nothing
  EXPECT_EQ(strcasecmp("DRIVER", "Driver"), 0);
}

}  // namespace
#endif
