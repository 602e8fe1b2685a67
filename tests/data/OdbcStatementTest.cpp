#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>

#include "DbFixture.h"
#include "data/EException.h"
#include "data/SqlStatement.h"

#ifndef Q_OS_WIN
#include <sql.h>
#include <sqlext.h>

// Statements on an ODBC connection, as unixODBC's own trace records them. SQL Server cannot
// run here: the SQLite ODBC driver stands in for its driver, and the trace shows what the
// program asked of the driver manager for every statement.
namespace {

struct Execution {
  QString sql;
  bool timeout = false;      // SQL_ATTR_QUERY_TIMEOUT = 30 set on the statement before it ran
  bool drained = false;      // SQLMoreResults read to SQL_NO_DATA before the statement was freed
  bool direct = false;       // SQLExecDirect (a text command), not a prepared statement
};

// Reads the trace: one record per driver-manager call, "[ODBC][pid][time][File.c][line]"
// followed by its Entry or Exit lines.
QList<Execution> executions(const QString& traceFile) {
  QFile f(traceFile);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  struct Stmt {
    bool timeout = false;
    QString prepared;
    int running = -1;  // index of its last SQLExecDirect in out
  };
  QHash<QString, Stmt> stmts;
  QList<Execution> out;
  static const QRegularExpression head(QStringLiteral("^\\[ODBC\\]\\[\\d+\\]\\[[\\d.]+\\]\\[(\\w+)\\.c\\]"));
  const auto field = [](const QStringList& rec, const QString& name) {
    for (const QString& l : rec) {
      const QString t = l.trimmed();
      if (t.startsWith(name + QStringLiteral(" = ")))
        return t.mid(name.size() + 3);
    }
    return QString();
  };
  int allocating = 0;
  QString reading;  // the statement of the last SQLMoreResults call
  for (int i = 0; i < lines.size();) {
    const auto m = head.match(lines[i]);
    if (!m.hasMatch()) {
      ++i;
      continue;
    }
    const QString fn = m.captured(1).remove(QRegularExpression(QStringLiteral("W$")));
    QStringList rec;
    for (++i; i < lines.size() && !head.match(lines[i]).hasMatch(); ++i)
      rec << lines[i];
    const bool entry = !rec.isEmpty() && rec[0].trimmed() == QLatin1String("Entry:");
    const QString stmt = field(rec, QStringLiteral("Statement"));
    const QString sql = field(rec, QStringLiteral("SQL")).section(QStringLiteral("]["), 0, 0).mid(1);
    if (fn == QLatin1String("SQLAllocHandle")) {
      if (entry)
        allocating = field(rec, QStringLiteral("Handle Type")).toInt();
      else if (allocating == 3)
        stmts[field(rec, QStringLiteral("Output Handle"))] = Stmt();
    } else if (fn == QLatin1String("SQLSetStmtAttr") && entry &&
               field(rec, QStringLiteral("Attribute")) == QLatin1String("SQL_ATTR_QUERY_TIMEOUT")) {
      stmts[stmt].timeout = field(rec, QStringLiteral("Value")) == QLatin1String("0x1e");
    } else if (fn == QLatin1String("SQLPrepare") && entry) {
      stmts[stmt].prepared = sql;
    } else if (fn == QLatin1String("SQLExecDirect") && entry) {
      stmts[stmt].running = int(out.size());
      out.append({sql, stmts[stmt].timeout, false, true});
    } else if (fn == QLatin1String("SQLExecute") && entry) {
      out.append({stmts[stmt].prepared, stmts[stmt].timeout, false, false});
    } else if (fn == QLatin1String("SQLMoreResults")) {
      if (entry)
        reading = stmt;
      else if (rec.value(0).contains(QLatin1String("SQL_NO_DATA")) && stmts[reading].running >= 0)
        out[stmts[reading].running].drained = true;
    }
  }
  return out;
}

// The SQLite ODBC driver (package libsqliteodbc), named by its library so that no driver
// list is involved, and the driver manager's trace switched on for the connection.
class OdbcTrace : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    QStringList dirs{QStringLiteral("/usr/lib/odbc")};
    for (const QString& arch : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      dirs << QStringLiteral("/usr/lib/") + arch + QStringLiteral("/odbc");
    for (const QString& d : dirs)
      if (QFileInfo::exists(d + QStringLiteral("/libsqlite3odbc.so")))
        m_driver = d + QStringLiteral("/libsqlite3odbc.so");
    ASSERT_FALSE(m_driver.isEmpty()) << "the SQLite ODBC driver is missing (scripts/packages.txt)";
    useConnection("Driver=" + m_driver + ";Database=" + dir.file("o.db"));
  }
  // Connects and turns the trace on.
  TFDM& traced() {
    TFDM& m = module();
    const QVariant h = m.DB().driver()->handle();
    const SQLHANDLE dbc = *static_cast<const SQLHANDLE*>(h.constData());
    const QByteArray file = QFile::encodeName(trace());
    SQLSetConnectAttr(dbc, SQL_ATTR_TRACEFILE, const_cast<char*>(file.constData()), SQL_NTS);
    SQLSetConnectAttr(dbc, SQL_ATTR_TRACE, reinterpret_cast<SQLPOINTER>(SQL_OPT_TRACE_ON), 0);
    return m;
  }
  QString trace() const { return dir.file("trace.log"); }

 private:
  QString m_driver;
};

// A statement held by a lock must end in an error, not freeze the window: every statement
// the program runs gets the 30-second query time-out. A text command is read to its last
// result before its statement is freed, so SQL Server runs a batch whole.
TEST_F(OdbcTrace, everyStatementHasTheQueryTimeOutAndTextCommandsAreReadToTheEnd) {
  TFDM& m = traced();
  const QStringList texts{"CREATE TABLE T (ID INTEGER PRIMARY KEY, V text)",
                          "INSERT INTO T (V) VALUES ('a')"};
  for (const QString& t : texts)
    m.exec(t);
  m.exec("INSERT INTO T (V) VALUES (?)", {"b"});
  Dataset& q = m.q;
  q.setSql("SELECT * FROM T");
  q.setUpdateTable("T", "ID");
  q.open();
  q.setValue("V", "c");
  q.post();
  q.refresh();
  q.last();
  q.remove();
  try {
    m.exec("INSERT INTO YOK (V) VALUES (1)");
    ADD_FAILURE() << "a failing command must raise";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.message().contains("no such table: YOK")) << e.message().toStdString();
  }
  m.DB().close();

  const QList<Execution> runs = executions(trace());
  QStringList seen;
  for (const Execution& r : runs) {
    seen << r.sql;
    EXPECT_TRUE(r.timeout) << r.sql.toStdString();
    if (r.direct) {
      EXPECT_TRUE(r.drained) << r.sql.toStdString();
    }
  }
  EXPECT_EQ(seen, (QStringList{texts[0], texts[1], "INSERT INTO T (V) VALUES (?)", "SELECT * FROM T",
                               "UPDATE T SET V=? WHERE ID=?", "SELECT * FROM T WHERE ID=?",
                               "SELECT * FROM T WHERE ID=?", "DELETE FROM T WHERE ID=?",
                               "INSERT INTO YOK (V) VALUES (1)"}));
}

}  // namespace
#endif
