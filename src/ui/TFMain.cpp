#include "ui/TFMain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

#include "data/ConnectionString.h"
#include "data/DatasetModel.h"
#include "data/DbThread.h"
#include "data/ErrorText.h"
#include "data/EException.h"
#include "data/TFDM.h"
#include "data/Utils.h"
#include "platform/Clock.h"
#include "platform/CurlEventWait.h"
#include "platform/HotKey.h"
#include "platform/Prompts.h"
#include "sending/TSender.h"
#include "settings/Settings.h"
#include "ui/Boxes.h"
#include "ui/DeliveryColumn.h"
#include "ui/HeldBackDialog.h"
#include "ui/ConnectionDialog.h"
#include "ui/Guard.h"
#include "ui/Icons.h"
#include "ui/PartsColumnModel.h"
#include "ui/QueueGrid.h"
#include "ui/Ribbon.h"
#include "ui/TFRapor.h"
#include "ui/StatusPanels.h"
#include "ui/TFSMSGOREV.h"
#include "ui/TFSifreSor.h"

namespace {
constexpr int kTabTanimlar = 1;
// How long a confirmed close waits for a provider that is still answering.
constexpr int kCloseGraceMs = 15000;

QString iniFile(TFDM& dm) { return dm.SettingsPath.isEmpty() ? settingsFilePath() : dm.SettingsPath; }
}  // namespace

TFMain::TFMain(TFDM& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm) {
  setObjectName(QStringLiteral("FMain"));
  setWindowTitle(QStringLiteral("Ulakhan"));
  setFont(QFont(QStringLiteral("Arial")));
  resize(925, 565);

  m_sender = std::make_unique<TSender>(dm, *this);

  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  NarvistaRibbon = new Ribbon(central);
  v->addWidget(NarvistaRibbon);
  cxSplitter1 = new SplitterBar(NarvistaRibbon, central);
  v->addWidget(cxSplitter1);
  auto* tabs = new AskingTabBar(central);
  tabs->request = [this](int index) { guarded([&] { TabDurumChange(index); }); };
  // A width of its own rather than a style sheet, which would keep the list below from
  // following a change of skin.
  tabs->tabWidth = 200;
  TabDurum = tabs;
  TabDurum->setObjectName(QStringLiteral("TabDurum"));
  TabDurum->setExpanding(false);

  TabDurum->addTab(QStringLiteral("Gönderilecekler"));
  TabDurum->addTab(QStringLiteral("Gönderilmişler"));
  v->addWidget(TabDurum);
  dbg = new QueueGrid(central);
  v->addWidget(dbg, 1);
  setCentralWidget(central);

  RStatusBar = new QStatusBar(this);
  RStatusBar->setObjectName(QStringLiteral("RStatusBar"));
  RStatusBar->setFont(QFont(QStringLiteral("Tahoma")));
  RStatusBar->setSizeGripEnabled(false);
  statusPanels = new StatusPanels(RStatusBar);
  statusPanels->setText(0, QStringLiteral("Mesaj"));
  RStatusBar->addWidget(statusPanels, 1);
  connect(statusPanels, &StatusPanels::panelClicked, this, [this](int panel) {
    if (panel == 2 && m_heldBack > 0) guarded([this] { showHeldBack(); });
  });
  progBar = statusPanels->progress();
  progBar->setCaption(QStringLiteral("Gönderim Durduruldu ..."));
  setStatusBar(RStatusBar);

  buildRibbon();

  // The list: columns from the first open, the current row following the send loop.
  m_model = new DatasetModel(&dm.tSMS, this);
  // Both added columns are worked out from the row on display: the SMS parts its text takes,
  // and the delivery state its stored answer tells.
  auto* withParts = new PartsColumnModel(dm.MesajField, this);
  withParts->setSourceModel(m_model);
  m_delivery = new DeliveryStateProxy(this);
  m_delivery->setSourceModel(withParts);
  m_delivery->setQueue(dm.Firma, dm.DurumField, dm.TarihField);
  dbg->setSourceModel(m_delivery);
  // The delivery state is read beside the phone, not off-screen at the far right; it means
  // nothing for rows not sent yet.
  dbg->placeColumn(DeliveryStateProxy::columnTitle(), 2);
  dbg->setForcedHidden({DeliveryStateProxy::columnTitle()});
  // A list never read, or not read because its opening failed, is no empty queue.
  connect(&dm.tSMS, &RowSet::reset, this, [this] { m_listRead = m_listRead || m_dm.tSMS.active(); });
  dbg->emptyText = [this] {
    if (m_dm.tSMS.active()) return QStringLiteral("Kayıt Yok");
    return m_listRead ? QStringLiteral("Liste okunamadı (F5: yeniden dene)")
                      : QStringLiteral("Liste henüz okunmadı (F5: Listeyi Göster)");
  };
  dbg->deleteRow = [this](int row) {
    // Moving would first save or drop a row being inserted and shift the rows under it;
    // deleting the row being inserted just drops it.
    if (m_dm.tSMS.recNo() != row) m_dm.tSMS.setRecNo(row);
    m_dm.tSMS.remove();
  };
  dbg->insertRow = [this] { m_dm.tSMS.append(); };
  connect(&dm.tSMS, &RowSet::currentChanged, dbg, &QueueGrid::showSourceRow);
  connect(&dm.tSMS, &RowSet::currentMoved, dbg, &QueueGrid::selectSourceRow);
  connect(&dm.tSMS, &RowSet::aboutToReopen, dbg, &QueueGrid::commitOpenEditor);
  // Order and filters go into the list's statements; the computed columns are in none.
  dbg->orderable = [this](const QString& column) { return m_dm.tSMS.orderable(column); };
  connect(dbg, &QueueGrid::filtersChanged, this, [this](const QList<QPair<QString, QString>>& filters) {
    guarded([&] { m_dm.tSMS.setFilters(filters); });
  });
  connect(dbg, &QueueGrid::shownRowsChanged, &dm.tSMS, &PagedDataset::setShownRows);
  connect(&dm.tSMS, &PagedDataset::orderChanged, this,
          [this] { dbg->sortBy(m_dm.tSMS.orderField(), m_dm.tSMS.orderDirection()); });
  connect(&dm.tSMS, &PagedDataset::readFailed, this, [this](const QString& text, bool unreachable) {
    if (unreachable)
      showUnreachable(text);
    else
      prompts::current().showError(operatorErrorText(text, true));
  });
  dbg->setMessageColumn(dm.MesajField);
  loadColumnWidths(0);
  // A dragged width is written once the operator lets go (and has not dragged again).
  m_saveWidths.setSingleShot(true);
  m_saveWidths.setInterval(500);
  connect(&m_saveWidths, &QTimer::timeout, this, [this] { saveColumnWidths(m_shownTab); });
  connect(dbg, &QueueGrid::operatorWidthsChanged, &m_saveWidths, qOverload<>(&QTimer::start));
  dm.selectedTab = [this] { return TabDurum->currentIndex(); };

  connect(TabDurum, &QTabBar::currentChanged, this, [this](int index) {
    if (index == m_shownTab) return;
    bool allowed = false;
    guarded([&] { allowed = TabDurumChange(index); });
    if (!allowed && TabDurum->currentIndex() != m_shownTab) {
      QSignalBlocker block(TabDurum);
      TabDurum->setCurrentIndex(m_shownTab);
    }
  });
  NarvistaRibbon->tabChanging = [this](int index) {
    bool allow = true;
    NarvistaRibbonTabChanging(NarvistaRibbon, index, allow);
    return allow;
  };

  // The sender never starts a timer of period 0 (it would fire without pause).
  connect(&m_sender->TimerSMS, &QTimer::timeout, this, [this] {
    // While a tick's own error box is open, later ticks wait: the same error would otherwise
    // stack one box per tick on an unattended screen.
    if (m_tickBoxOpen) return;
    // Earlier database work still waits for the server: this tick has nothing to add.
    if (dbthread::waiting()) return;
    m_tickBoxOpen = true;
    guarded([this] {
      try {
        m_sender->TimerSMSTimer();
      } catch (const EDatabaseUnreachable& e) {
        showUnreachable(e.message());
      }
    });
    m_tickBoxOpen = false;
  });
  connect(qApp, &QGuiApplication::commitDataRequest, this, &TFMain::commitData);

  Skin.setSkinName(QStringLiteral("Caramel"));
  NarvistaRibbon->setColorSchemeName(QStringLiteral("Blue"));
  initialize();
}

TFMain::~TFMain() {
  m_dm.selectedTab = nullptr;
  // The sender's timer must not tick into a half-destroyed window.
  m_sender->TimerSMS.stop();
}

QAction* TFMain::command(const QString& name, const QString& caption, const QString& hint,
                         const QKeySequence& key, std::function<void()> run, bool checkable) {
  auto* a = new QAction(caption, this);
  a->setObjectName(name);
  // The hint is a tooltip only: a status tip would replace the status bar's texts and the
  // progress bar while the mouse rests on the button.
  a->setToolTip(hint);
  a->setCheckable(checkable);
  if (!key.isEmpty()) a->setShortcut(key);
  if (run) connect(a, &QAction::triggered, this, [run = std::move(run)] { guarded(run); });
  // Keys work whichever ribbon tab shows.
  addAction(a);
  return a;
}

void TFMain::buildRibbon() {
  QStyle* st = style();
  Ribbon* r = NarvistaRibbon;
  const int islemler = r->addTab(QStringLiteral("İşlemler"), QStringLiteral("RTabIslemler"));
  const int tanimlar = r->addTab(QStringLiteral("Tanımlamalar"), QStringLiteral("RTabTanimlar"));
  const int yardim = r->addTab(QStringLiteral("Yardım"), QStringLiteral("RTabYardim"));

  RibbonGroup* sms = r->addGroup(islemler, QStringLiteral("SMS  İşlemleri"), QStringLiteral("grpSMS"));
  LBTemizle = command(QStringLiteral("LBTemizle"), QStringLiteral("Listeyi Göster"),
                      QStringLiteral("Listeyi Göster"), QKeySequence(Qt::Key_F5), [this] { LBTemizleClick(); });
  LBTemizle->setIcon(st->standardIcon(QStyle::SP_BrowserReload));
  sms->addLargeButton(LBTemizle);
  sbYeni = command(QStringLiteral("sbYeni"), QStringLiteral("&Yeni"), QStringLiteral("F2 : Gönder"),
                   QKeySequence(Qt::Key_F2), [this] {
                     m_sender->sbYeniClick();
                     // Yeni stops sending: the bar says so, not the last scan's text.
                     setStatusText(QStringLiteral("Gönderim durduruldu; yeni mesaj yazılıyor. "
                                                  "Kaydet (Ctrl+F2) ile kaydediniz."));
                   });
  sbYeni->setIcon(st->standardIcon(QStyle::SP_FileIcon));
  sms->addLargeButton(sbYeni);
  SBKaydet = command(QStringLiteral("SBKaydet"), QStringLiteral("Kaydet"), QStringLiteral("Kaydet"),
                     QKeySequence(Qt::CTRL | Qt::Key_F2), [this] {
                       const bool typed = m_dm.tSMS.state() == Dataset::State::Insert ||
                                          m_dm.tSMS.state() == Dataset::State::Edit;
                       m_dm.SBKaydetClick();
                       if (!typed || m_dm.tSMS.state() != Dataset::State::Browse) return;
                       setStatusText(taramaDown()
                                         ? QStringLiteral("Mesaj kaydedildi; sıradaki taramada gönderilecek.")
                                         : QStringLiteral("Mesaj kaydedildi; gönderim durdurulmuş. "
                                                          "Göndermek için \"Gönderimi Başlat\"a basınız."));
                     });
  SBKaydet->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
  sms->addLargeButton(SBKaydet);
  // Hidden items: F3 still runs one scan; F4 has no action.
  LBAktar = command(QStringLiteral("LBAktar"), QStringLiteral("Gönder"), QStringLiteral("F3 Aktar"),
                    QKeySequence(Qt::Key_F3), [this] { m_sender->LBAktarClick(); });
  sms->addLargeButton(LBAktar)->hide();
  SBAra = command(QStringLiteral("SBAra"), QStringLiteral("Yazdır"), QStringLiteral("F4 Yazdır"),
                  QKeySequence(Qt::Key_F4), nullptr);
  sms->addLargeButton(SBAra)->hide();

  RibbonGroup* filtre = r->addGroup(islemler, QStringLiteral("Filtre"), QStringLiteral("grpFiltre"));
  btnTarama = command(QStringLiteral("btnTarama"), QStringLiteral("Gönderimi Başlat"),
                      QStringLiteral("Gönderimi Başlat"), {}, [this] { m_sender->btnTaramaClick(); }, true);
  btnTarama->setIcon(st->standardIcon(QStyle::SP_MediaPlay));
  setTaramaCaption(btnTarama->text());
  filtre->addLargeButton(btnTarama, 100);
  LBLSure = new QLabel(QStringLiteral("Süre : 30 sn"));
  LBLSure->setObjectName(QStringLiteral("LBLSure"));
  LBLSure->setToolTip(QStringLiteral("Süre : 30 sn"));
  filtre->addSmallWidget(LBLSure);
  dxBarButton2 = command(QStringLiteral("dxBarButton2"), QStringLiteral("SMS Durum Kontrol"),
                         QStringLiteral("SMS Durum Kontrol"), {}, [this] { m_sender->SMSDurumKontrol(); });
  dxBarButton2->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
  filtre->addSmallButton(dxBarButton2);
  btnBekletilen = command(QStringLiteral("btnBekletilen"), QStringLiteral("Bekletilen Mesajlar"),
                          QStringLiteral("Sonucu bilinmeyen, gönderimi bekletilen mesajlar"), {},
                          [this] { showHeldBack(); });
  btnBekletilen->setIcon(st->standardIcon(QStyle::SP_MessageBoxWarning));
  filtre->addSmallButton(btnBekletilen);

  RibbonGroup* rapor = r->addGroup(islemler, QStringLiteral("Rapor"), QStringLiteral("grpRapor"));
  sbRapor = command(QStringLiteral("sbRapor"), QStringLiteral("Raporlar"), QStringLiteral("Gönderim Raporları"),
                    QKeySequence(Qt::CTRL | Qt::Key_R), [this] { sbRaporClick(); });
  sbRapor->setIcon(st->standardIcon(QStyle::SP_FileDialogInfoView));
  rapor->addLargeButton(sbRapor);

  RibbonGroup* program = r->addGroup(islemler, QStringLiteral("Program"), QStringLiteral("grpProgram"));
  LBKapat = command(QStringLiteral("LBKapat"), QStringLiteral("Kapat"), QStringLiteral("Programı Kapatır"),
                    QKeySequence(Qt::Key_F11), [this] { LBKapatClick(); });
  LBKapat->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
  program->addLargeButton(LBKapat);

  RibbonGroup* tanim = r->addGroup(tanimlar, QStringLiteral("Tanımlar"), QStringLiteral("grpTanimlar"));
  SBAyar = command(QStringLiteral("SBAyar"), QStringLiteral("Genel Ayarlar"), QStringLiteral("Genel Ayarlar"),
                   {}, [this] { SBAyarClick(); });
  SBAyar->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
  tanim->addLargeButton(SBAyar);
  sbOtelBaglanti = command(QStringLiteral("sbOtelBaglanti"), QStringLiteral("DB Bağlantısı"),
                           QStringLiteral("Otel Bağlantı Tanımı"), {}, [this] { sbOtelBaglantiClick(); });
  sbOtelBaglanti->setIcon(Icons::database());
  tanim->addLargeButton(sbOtelBaglanti);
  sbGorevler = command(QStringLiteral("sbGorevler"), QStringLiteral("Otomatik Gorevler"),
                       QStringLiteral("Otomatik Gorevler"), {}, [this] { sbGorevlerClick(); });
  sbGorevler->setIcon(st->standardIcon(QStyle::SP_FileDialogListView));
  tanim->addLargeButton(sbGorevler);
  btnStdAktif = command(QStringLiteral("btnStdAktif"), QStringLiteral("Açılışta tarama aktif başlasın"),
                        QStringLiteral("Açılışta tarama aktif başlasın"), {}, [this] { btnStdAktifClick(); }, true);
  tanim->addSmallButton(btnStdAktif);
  btnfilitre = command(QStringLiteral("btnfilitre"), QStringLiteral("Listede Filitreleme Aktif"),
                       QStringLiteral("Listede Filitreleme Aktif"), {}, [this] { btnfilitreClick(); }, true);
  tanim->addSmallButton(btnfilitre);
  btnYetkiSifre = command(QStringLiteral("btnYetkiSifre"), QStringLiteral("Yetki Şifresi"),
                          QStringLiteral("Yetki Şifresi"), {}, [this] { btnYetkiSifreClick(); });
  tanim->addSmallButton(btnYetkiSifre);

  RibbonGroup* gorunum = r->addGroup(tanimlar, QStringLiteral("Görünüm"), QStringLiteral("grpGorunum"));
  auto* temaRow = new QWidget;
  auto* h = new QHBoxLayout(temaRow);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new QLabel(QStringLiteral("Tema"), temaRow));
  mnuSkins = new QComboBox(temaRow);
  mnuSkins->setObjectName(QStringLiteral("mnuSkins"));
  mnuSkins->setEditable(true);
  mnuSkins->setInsertPolicy(QComboBox::NoInsert);
  mnuSkins->setFixedWidth(130);
  mnuSkins->setToolTip(QStringLiteral("Tema"));
  h->addWidget(mnuSkins);
  gorunum->addSmallWidget(temaRow);
  connect(mnuSkins, &QComboBox::textActivated, this, [this] { guarded([this] { mnuSkinsChange(); }); });
  // A typed name that is no entry gets no activation from the box; Enter still applies it.
  connect(mnuSkins->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (mnuSkins->findText(mnuSkins->currentText()) < 0) guarded([this] { mnuSkinsChange(); });
  });
  gorunum->addStretch();
  cbTema = command(QStringLiteral("cbTema"), QStringLiteral("Her Gün Yeni Bir Tema"),
                   QStringLiteral("Her Gün Yeni Bir Tema"), {}, [this] { cbTemaClick(); }, true);
  gorunum->addSmallButton(cbTema);

  r->addGroup(yardim, QStringLiteral("Yardım"), QStringLiteral("grpYardim"))->hide();
}

// ---- start-up and shutdown ----

void TFMain::initialize() {
  NarvistaRibbon->setCurrentIndex(0);
  m_hotKey = std::make_unique<HotKey>([this] { guarded([this] { hotKeyPressed(); }); });
  hotkey_id = m_hotKey->hotkeyId();
  guarded([this] { applyStoredAppearance(); });
}

void TFMain::applyStoredAppearance() {
  const QString file = iniFile(m_dm);
  const QStringList names = Skins::names();
  {
    QSignalBlocker block(mnuSkins);
    mnuSkins->clear();
    mnuSkins->addItems(names);
  }
  // The box keeps its 130 pixels; its list is as wide as the longest skin name.
  mnuSkins->view()->setMinimumWidth(mnuSkins->view()->sizeHintForColumn(0) + 2 * mnuSkins->view()->frameWidth() + 8);
  // The switch shows what the settings say: pressed only for "1".
  const bool daily = ReadIniValue(file, ini::HergunFarkliTema) == QLatin1String("1");
  cbTema->setChecked(daily);
  if (!daily) {
    Skin.setSkinName(ReadIniValue(file, ini::Tema, Skin.skinName()));
  } else {
    const qint64 days = QDate(1899, 12, 30).daysTo(Clock::now().date());
    Skin.setSkinName(names.at(static_cast<int>(((days % names.size()) + names.size()) % names.size())));
  }
  NarvistaRibbon->setColorSchemeName(Skin.skinName());
  QSignalBlocker block(mnuSkins);
  mnuSkins->setCurrentIndex(mnuSkins->findText(Skin.skinName()));
}

void TFMain::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (m_firstShown) return;
  m_firstShown = true;
  if (QScreen* s = screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(s->availableGeometry().center());
    move(frame.topLeft());
  }
  guarded([this] { FormShow(); });
  // The database is reached whatever became of the first show's steps (a scan interval that
  // is no number still leaves a list to read).
  if (!m_dm.setUpBegun()) startDatabase();
}

void TFMain::FormShow() {
  const QString file = iniFile(m_dm);
  const QString text = ReadIniValue(file, ini::KontrolAraligi);
  bool ok = false;
  const int seconds = text.toInt(&ok);
  // A negative period is refused like a non-number: the timer cannot run backwards.
  if (!ok || seconds < 0 || seconds > INT_MAX / 1000)
    RaiseError(QStringLiteral("'%1' is not a valid integer value").arg(text));
  m_sender->TimerSMS.setInterval(seconds * 1000);
  LBLSure->setText(QStringLiteral("Süre : ") + text + QStringLiteral(" sn."));
  // Read at every batch; read here too, so that a first start writes them with the others.
  ReadIniValue(file, ini::GonderimAraBekleme);
  ReadIniValue(file, ini::OncelikliMesajTurleri);
  const bool autoStart = ReadIniValue(file, ini::TaramaOtomatikAktif) == QLatin1String("1");
  btnStdAktif->setChecked(autoStart);
  // Read at each batch; read here too, so that a first start writes it with the others.
  ReadIniValue(file, ini::GecmisGun);
  // Scanning begins once the database has answered and its tables are set up; the window
  // does not wait for that, and its toggle stays up meanwhile (nothing scans yet).
  if (m_dm.setUpBegun()) {
    btnTarama->setChecked(autoStart);
    m_sender->btnTaramaClick();
  } else {
    m_scanWhenSetUp = true;
    m_autoStart = autoStart;
  }
}

void TFMain::startDatabase() {
  const QString target = connectionTarget(ReadIniValue(iniFile(m_dm), ini::ConnectionStr));
  setStatusText(target.isEmpty() ? QStringLiteral("Veritabanına bağlanılıyor ...")
                                 : QStringLiteral("Veritabanına bağlanılıyor: %1 ...").arg(target));
  // After the first paint: the window is on the screen, and usable, while the server answers.
  QTimer::singleShot(0, this, [this] { setUpDatabase(); });
}

void TFMain::setUpDatabase() {
  if (m_closeConfirmed) return;
  // A try that will reach out says so; one before its time fails at once.
  const QDateTime next = m_dm.nextConnectAttempt();
  if (next.isValid() && Clock::now() >= next) {
    const QString target = connectionTarget(ReadIniValue(iniFile(m_dm), ini::ConnectionStr));
    setStatusText(QStringLiteral("Veritabanına yeniden bağlanılıyor: %1 ...").arg(target));
  }
  bool unreachable = false;
  const bool done = guarded([&] {
    try {
      m_dm.setUpSchema();
    } catch (const EDatabaseUnreachable& e) {
      // Out of reach: a state for the status bar, tried again at its time; no box.
      unreachable = true;
      showUnreachable(e.message());
      // Looked at again within a second: until its time the attempt fails at once.
      const qint64 wait = std::max<qint64>(0, Clock::now().msecsTo(m_dm.nextConnectAttempt()));
      QTimer::singleShot(int(std::min<qint64>(wait, 1000)) + 20, this, [this] { setUpDatabase(); });
    }
  });
  if (unreachable) return;
  if (done) {
    const QString target = connectionTarget(m_dm.CurrentConnectionString);
    setStatusText(target.isEmpty() ? QStringLiteral("Veritabanına bağlanıldı.")
                                   : QStringLiteral("Veritabanına bağlanıldı: %1").arg(target));
  }
  // Set up, or told in the error box why not: scanning starts as at every start (unless the
  // first show's steps stopped before it).
  if (m_scanWhenSetUp) {
    // Pressed meanwhile by the operator, it stays pressed.
    if (m_autoStart) btnTarama->setChecked(true);
    guarded([this] { m_sender->btnTaramaClick(); });
  }
  m_scanWhenSetUp = false;
}

void TFMain::showUnreachable(const QString& message) {
  // The time of the next try in the status bar (the panel's tooltip holds the whole text when
  // it is cut); no box at every try.
  QString text = message;
  setStatusText(dateTimeText(Clock::now()) + QStringLiteral(" : ") +
                text.replace(QString::fromUtf16(kErrorDetail), QStringLiteral(" Ayrıntı: ")));
}

bool TFMain::FormCloseQuery() {
  return prompts::current().askYesNo(QStringLiteral("Program kapatılacak ; Emin misiniz ?"));
}

void TFMain::closeEvent(QCloseEvent* e) {
  bool ok = m_closeConfirmed;
  if (!ok) guarded([&] { ok = FormCloseQuery(); });
  if (!ok) {
    e->ignore();
    return;
  }
  m_closeConfirmed = true;
  if (m_hotKey) m_hotKey->unregisterKey();
  m_sender->TimerSMS.stop();
  if (m_saveWidths.isActive()) {
    m_saveWidths.stop();
    saveColumnWidths(m_shownTab);
  }
  if (m_sender->busy()) {
    // A provider is answering: the program ends once that row is written, so the message is
    // neither lost nor sent again at the next start. A provider that hangs is cut off after
    // a grace period (its row then goes once more at the next start).
    e->ignore();
    m_sender->requestStop();
    setStatusText(QStringLiteral("Gönderilen mesaj tamamlanınca program kapanacak ..."));
    connect(m_sender.get(), &TSender::idle, this, [this] { close(); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(kCloseGraceMs, this, [] { curlwait::abortAll(); });
    return;
  }
  e->accept();
  QCoreApplication::quit();
}

void TFMain::commitData(QSessionManager& manager) {
  if (m_closeConfirmed) return;
  if (!manager.allowsInteraction()) return;
  bool ok = false;
  guarded([&] { ok = FormCloseQuery(); });
  manager.release();
  if (!ok) {
    manager.cancel();
    return;
  }
  m_closeConfirmed = true;
  if (m_hotKey) m_hotKey->unregisterKey();
}

void TFMain::LBKapatClick() { close(); }

void TFMain::hotKeyPressed() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

// ---- Operator ----

bool TFMain::taramaDown() const { return btnTarama->isChecked(); }
void TFMain::setTaramaDown(bool down) { btnTarama->setChecked(down); }
void TFMain::setTaramaCaption(const QString& caption) {
  btnTarama->setText(caption);
  // The 100-pixel button shows its caption on two lines.
  QString shown = caption;
  const int blank = shown.indexOf(QLatin1Char(' '));
  if (blank > 0) {
    int end = blank;
    while (end < shown.size() && shown[end] == QLatin1Char(' ')) ++end;
    shown.replace(blank, end - blank, QLatin1Char('\n'));
  }
  btnTarama->setIconText(shown);
  // The picture says what a press does, as the caption does.
  const bool stops = caption.contains(QLatin1String("Durdur"));
  btnTarama->setIcon(style()->standardIcon(stops ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
}
void TFMain::setStatusText(const QString& text) {
  statusPanels->setText(0, text);
  // Each scan writes a status text: the marquee's step joins that repaint.
  progBar->step();
}
QString TFMain::statusText() const { return statusPanels->text(0); }

void TFMain::setProgress(bool marquee, const QString& text) {
  // A period of 0 never ticks: the toggle may be down, yet nothing scans. The bar says so
  // and stands still (a marquee would step for nothing).
  if (marquee && m_sender->TimerSMS.interval() == 0) {
    progBar->setCaption(QStringLiteral("Tarama Kapalı (Süre 0 sn) ..."));
    progBar->setMarquee(false);
    return;
  }
  progBar->setCaption(text);
  progBar->setMarquee(marquee);
}

void TFMain::setHeldBack(int count) {
  m_heldBack = count;
  showThirdPanel();
}

void TFMain::historyTrouble(const QString& text) {
  m_historyTrouble = !text.isEmpty();
  WriteActionLog(QStringLiteral("Sms.log"), m_historyTrouble ? text : QStringLiteral("Gönderim geçmişi yeniden yazılıyor."));
  showThirdPanel();
}

void TFMain::showThirdPanel() {
  QStringList parts;
  if (m_heldBack > 0)
    parts << QStringLiteral("Bekletilen: %1 mesaj").arg(m_heldBack);
  if (m_historyTrouble)
    parts << QStringLiteral("Gönderim geçmişi yazılamıyor (Sms.log)");
  statusPanels->setText(2, parts.join(QStringLiteral(" · ")));
}

void TFMain::showHeldBack() {
  HeldBackDialog dialog(*m_sender, this);
  Modal::exec(dialog);
  // The list shows the rows the decisions changed.
  refreshList();
}
QString TFMain::progressText() const { return progBar->caption(); }
bool TFMain::progressMarquee() const { return progBar->marquee(); }

void TFMain::showMessage(const QString& text) { Boxes::message(this, text); }
void TFMain::repaint() {
  // Paints now what has changed (the row just sent, the status text), not the whole window:
  // a full repaint per sent row cost more than the row's own database work.
  QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
}
void TFMain::processEvents() { QCoreApplication::processEvents(); }
void TFMain::pause(int ms) {
  // The window goes on handling its events through the pause between two rows.
  if (ms <= 0) return;
  QEventLoop wait;
  QTimer::singleShot(ms, &wait, &QEventLoop::quit);
  wait.exec();
}

void TFMain::batchProgress(const BatchProgress& p) {
  // The end of the batch writes its own total over it.
  if (!p.done)
    setStatusText(dateTimeText(Clock::now()) + QStringLiteral(" : Gönderiliyor: ") + batchprogress::text(p));
}

void TFMain::refreshList() {
  // Every scan shows the queue as it is now, except over the operator's typing: a row being
  // written or corrected stays as typed until it is saved.
  const RowSet::State state = m_dm.tSMS.state();
  if (state == RowSet::State::Edit || state == RowSet::State::Insert || dbg->typing())
    return;
  // The first scan opens the list; later ones read its count and the rows on screen again,
  // not waited for, the operator's place kept (on SQLite, nothing at all while the file is
  // unchanged).
  if (!m_dm.tSMS.active())
    m_dm.tSMS.reopen();
  else
    m_dm.tSMS.refresh();
}

// ---- list ----

bool TFMain::TabDurumChange(int newIndex) {
  if (taramaDown()) {
    setStatusText(QStringLiteral("Önce Taramayı Durdurunuz !"));
    repaint();
    return false;
  }
  m_dm.tSMS.saveBeforeReopen();
  if (m_saveWidths.isActive()) {
    m_saveWidths.stop();
    saveColumnWidths(m_shownTab);
  }
  m_shownTab = newIndex;
  loadColumnWidths(newIndex);
  if (TabDurum->currentIndex() != newIndex) {
    QSignalBlocker block(TabDurum);
    TabDurum->setCurrentIndex(newIndex);
  }
  setStatusText(newIndex == 1 ? QStringLiteral("Arşiv Açılıyor ...")
                              : QStringLiteral("Yeni Eklenen SMS Listesi Açıldı ..."));
  repaint();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct Restore {
    ~Restore() { QApplication::restoreOverrideCursor(); }
  } restore;
  // The tab's columns and order first, so the rows read are in the order and the columns they
  // show in.
  m_dm.tSMS.close();
  showTabColumns(newIndex);
  try {
    m_dm.tSMS.open();
  } catch (...) {
    setStatusText(newIndex == 1 ? QStringLiteral("Arşiv açılamadı.") : QStringLiteral("Liste açılamadı."));
    throw;
  }
  // The header's indicator needs the columns, which the very first reading brings.
  showTabColumns(newIndex);
  if (newIndex == 1)
    setStatusText(QStringLiteral("Arşiv Açıldı : %1 gönderilmiş mesaj (en yenisi üstte)").arg(m_dm.tSMS.recordCount()));
  return true;
}

void TFMain::showTabColumns(int tab) {
  // The archive opens newest first and shows each row's delivery state; the list of unsent
  // rows shows them in the order they go out.
  dbg->setForcedHidden(tab == 1 ? QStringList() : QStringList{DeliveryStateProxy::columnTitle()});
  const QString newest = !m_dm.TarihField.isEmpty() ? m_dm.TarihField : m_dm.KeyField;
  const QString by = tab == 1 ? newest : QString();
  const Qt::SortOrder order = tab == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
  // Kept by a closed list for its next opening; an open one is read again in that order.
  m_dm.tSMS.orderBy(by, order);
  dbg->sortBy(by, order);
}

namespace {
const IniKey& widthsKey(int tab) { return tab == 1 ? ini::KolonlarGonderilmisler : ini::KolonlarGonderilecekler; }
}  // namespace

void TFMain::loadColumnWidths(int tab) {
  dbg->setOperatorWidths(parseColumnWidths(ini::storedValue(iniFile(m_dm), widthsKey(tab))));
}

void TFMain::saveColumnWidths(int tab) {
  WriteIniValue(iniFile(m_dm), widthsKey(tab), formatColumnWidths(dbg->operatorWidths()));
}

void TFMain::LBTemizleClick() { m_dm.tSMS.reopen(); }

void TFMain::btnfilitreClick() { dbg->filterHeader()->setFiltersVisible(btnfilitre->isChecked()); }

// ---- definitions ----

void TFMain::NarvistaRibbonTabChanging(Ribbon*, int newTab, bool& Allow) {
  if (newTab != kTabTanimlar) return;
  if (!Yetki::configured()) {
    Allow = true;
    return;
  }
  Allow = false;
  if (!Yetki::storedHashIsOurs() && !m_badHashReported) {
    // Every password would be refused without a word of why: say it once, with the remedy.
    m_badHashReported = true;
    showMessage(QStringLiteral(
                    "Ayarlar dosyasındaki yetki şifresi bu programın kaydettiği bir şifre değil "
                    "(elle değiştirilmiş); hiçbir şifre kabul edilemez.\n\n"
                    "%1 dosyasında [%2] bölümündeki \"%3\" değerini boşaltınız; "
                    "sonra Tanımlamalar > Yetki Şifresi ile yeni şifreyi belirleyiniz.")
                    .arg(QDir::toNativeSeparators(iniFile(m_dm)), ini::YetkiSifreHash.sectionName(),
                         ini::YetkiSifreHash.keyName()));
    return;
  }
  {
    TFSifreSor prompt(this);
    if (Modal::exec(prompt) == QDialog::Accepted) Allow = Yetki::matches(prompt.EditSifre->text());
    prompt.EditSifre->clear();
  }
  if (!Allow) RaiseError(QStringLiteral("Yetki Şifreniz Hatalı"));
}

void TFMain::btnStdAktifClick() {
  WriteIniValue(iniFile(m_dm), ini::TaramaOtomatikAktif,
                btnStdAktif->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TFMain::mnuSkinsChange() {
  Skin.setSkinName(mnuSkins->currentText());
  NarvistaRibbon->setColorSchemeName(Skin.skinName());
  WriteIniValue(iniFile(m_dm), ini::Tema, Skin.skinName());
}

void TFMain::cbTemaClick() {
  WriteIniValue(iniFile(m_dm), ini::HergunFarkliTema,
                cbTema->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TFMain::SBAyarClick() {
  const QString file = iniFile(m_dm);
  OpenInNotepad(file, [self = QPointer<TFMain>(this), file] {
    if (!self) return;
    self->showMessage(QStringLiteral("Ayarlar dosyasını açacak bir metin düzenleyici bulunamadı.\n\n"
                               "Dosyayı bir metin düzenleyiciyle açınız:\n%1")
                    .arg(QDir::toNativeSeparators(file)));
  });
}

void TFMain::sbOtelBaglantiClick() {
  ConnectionDialog dialog(this);
  Modal::exec(dialog);
  // The text counts whichever button closed the dialog.
  const QString text = dialog.connectionString();
  if (!text.isEmpty()) WriteIniValue(iniFile(m_dm), ini::ConnectionStr, text);
}

void TFMain::sbGorevlerClick() {
  TFSMSGOREV editor(m_dm, this);
  Modal::exec(editor);
}

void TFMain::sbRaporClick() {
  // One report window, beside the main window; opened again it comes to the front.
  if (!m_rapor) {
    m_rapor = new TFRapor(m_dm, this);
    m_rapor->setAttribute(Qt::WA_DeleteOnClose);
    m_rapor->show();
    m_rapor->refresh();
  } else {
    m_rapor->show();
  }
  m_rapor->raise();
  m_rapor->activateWindow();
}

void TFMain::btnYetkiSifreClick() {
  YetkiSifreDialog dialog(this);
  if (Modal::exec(dialog) != QDialog::Accepted) return;
  const QString first = dialog.EditYeni->text();
  const bool same = first == dialog.EditTekrar->text();
  dialog.EditYeni->clear();
  dialog.EditTekrar->clear();
  if (!same) RaiseError(QStringLiteral("Yazılan iki şifre aynı değil; yetki şifresi değişmedi"));
  Yetki::setPassword(first);
  showMessage(first.isEmpty() ? QStringLiteral("Yetki şifresi kaldırıldı.")
                              : QStringLiteral("Yetki şifresi kaydedildi."));
}
