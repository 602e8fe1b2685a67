#include <QEvent>
#include <QTimer>

#include "console/CommandLine.h"
#include "data/DbThread.h"
#include "data/TFDM.h"
#include "settings/ProgramFolder.h"
#include "platform/CurlEventWait.h"
#include "ui/Boxes.h"
#include "ui/Guard.h"
#include "ui/Icons.h"
#include "ui/TFMain.h"

namespace {
// Start-up timing hook: ends the run at the first turn of the loop after the window's first
// paint. `left` tells main() not to enter the loop when that happened inside a modal box.
class ExitAfterFirstPaint final : public QObject {
 public:
  bool left = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && !m_armed) {
      m_armed = true;
      QTimer::singleShot(0, this, [this] {
        left = true;
        QCoreApplication::exit(0);
      });
    }
    return false;
  }

 private:
  bool m_armed = false;
};
}  // namespace

// A console command (--service, --check, ...) runs without a window or a display. Otherwise
// order matters: the data module and its settings first, then the main window, whose first
// show reads the scan settings before any tick and then reaches the database (its schema
// set-up, then scanning) while the window is already on the screen; then the loop until a
// confirmed close.
int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const console::Invocation invocation = console::parseArguments(args);
  if (invocation.command != console::Command::Window) return console::run(invocation, argc, argv);

  UlakhanApplication app(argc, argv);
  app.setWindowIcon(Icons::application());
  // Provider calls wait inside the event loop: the window stays alive while one takes long.
  curlwait::setEnabled(true);
  // So do logins and statements on a database server that does not answer.
  dbthread::setEnabled(true);
  MessageBoxPrompts boxes;
  prompts::install(&boxes);

  settings::reportProgramFolder();
  TFDM dm;
  guarded([&] { dm.readHeldSettings(); });

  int rc = 0;
  {
    TFMain window(dm);
    ExitAfterFirstPaint timing;
    if (qEnvironmentVariableIntValue("ULAKHAN_EXIT_AFTER_SHOW") == 1) window.installEventFilter(&timing);
    window.show();
    if (!timing.left) rc = app.exec();
  }
  prompts::install(nullptr);
  return rc;
}
