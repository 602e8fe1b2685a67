// The date and time texts of the status bar, the send log and the LOG table's SAAT.
#include "data/Utils.h"

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

TEST(DateTimeText, longTimeHasClockTimeWithoutZone) {
  const QDateTime dt(QDate(2026, 12, 15), QTime(14, 5, 9));
  const QString t = longTimeText(dt);
  EXPECT_TRUE(t.contains("05:09")) << t.toStdString();
  EXPECT_FALSE(t.contains(dt.timeZoneAbbreviation())) << t.toStdString();
  EXPECT_TRUE(dateTimeText(dt).endsWith(u' ' + t)) << dateTimeText(dt).toStdString();
  EXPECT_TRUE(dateTimeText(dt).contains("15")) << dateTimeText(dt).toStdString();
}

// What the status bar and the LOG table's SAAT show on a Turkish and an English system: the
// locale's own short date and long time, the long time without a zone name.
TEST(DateTimeText, followsTheLocalesShortDateAndLongTime) {
  const struct {
    const char* locale;
    QDateTime at;
    const char* time;
    const char* dateAndTime;
  } cases[] = {
      {"tr_TR", QDateTime(QDate(2026, 12, 15), QTime(14, 5, 9)), "14:05:09", "15.12.2026 14:05:09"},
      {"tr_TR", QDateTime(QDate(2026, 1, 5), QTime(0, 0, 1)), "00:00:01", "5.01.2026 00:00:01"},
      {"en_US", QDateTime(QDate(2026, 12, 15), QTime(14, 5, 9)), "2:05:09 PM", "12/15/26 2:05:09 PM"},
      {"en_US", QDateTime(QDate(2026, 1, 5), QTime(0, 0, 1)), "12:00:01 AM", "1/5/26 12:00:01 AM"},
  };
  for (const auto& c : cases) {
    const QLocale locale{QString::fromLatin1(c.locale)};
    EXPECT_EQ(longTimeText(c.at, locale), QString::fromUtf8(c.time)) << c.locale;
    EXPECT_EQ(dateTimeText(c.at, locale), QString::fromUtf8(c.dateAndTime)) << c.locale;
  }
}

#ifdef Q_OS_WIN
// On Windows the texts are the user's regional settings, exactly as Windows itself writes
// the same moment (under Wine: the locale it runs in, English or Turkish).
TEST(DateTimeText, isWhatWindowsWritesForTheSameMoment) {
  const auto windows = [](const QDateTime& dt, bool withDate) {
    SYSTEMTIME st = {};
    st.wYear = WORD(dt.date().year());
    st.wMonth = WORD(dt.date().month());
    st.wDay = WORD(dt.date().day());
    st.wDayOfWeek = WORD(dt.date().dayOfWeek() % 7);
    st.wHour = WORD(dt.time().hour());
    st.wMinute = WORD(dt.time().minute());
    st.wSecond = WORD(dt.time().second());
    wchar_t date[128] = {}, time[128] = {};
    GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128, nullptr);
    GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, nullptr, time, 128);
    const QString t = QString::fromWCharArray(time);
    return withDate ? QString::fromWCharArray(date) + u' ' + t : t;
  };
  for (const QDateTime& dt : {QDateTime(QDate(2026, 12, 15), QTime(14, 5, 9)),
                              QDateTime(QDate(2026, 1, 5), QTime(0, 0, 1)),
                              QDateTime(QDate(2027, 7, 31), QTime(9, 59, 59))}) {
    EXPECT_EQ(longTimeText(dt), windows(dt, false)) << dt.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(dateTimeText(dt), windows(dt, true)) << dt.toString(Qt::ISODate).toStdString();
  }
}
#endif

}  // namespace
