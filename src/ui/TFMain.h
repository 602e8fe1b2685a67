#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "sending/Operator.h"
#include "ui/Skins.h"

class DatasetModel;
class DeliveryStateProxy;
class HotKey;
class QAction;
class QComboBox;
class MarqueeBar;
class QLabel;
class QSessionManager;
class QStatusBar;
class QTabBar;
class QueueGrid;
class Ribbon;
class SplitterBar;
class StatusPanels;
class TFDM;
class TFRapor;
class TSender;

// The main window: the ribbon, the message list with its two tabs, the status bar. It owns the
// scan (TSender) and serves it as its Operator. Every command, tick and event handler runs
// through the error guard. The data module must outlive it.
class TFMain final : public QMainWindow, public Operator {
  Q_OBJECT
 public:
  explicit TFMain(TFDM& dm, QWidget* parent = nullptr);
  ~TFMain() override;

  TSender& sender() { return *m_sender; }

  // Operator
  bool taramaDown() const override;
  void setTaramaDown(bool down) override;
  void setTaramaCaption(const QString& caption) override;
  void setStatusText(const QString& text) override;
  void setProgress(bool marquee, const QString& text) override;
  void showMessage(const QString& text) override;
  void repaint() override;
  void processEvents() override;
  void pause(int ms) override;
  // A long batch's progress in the first panel of the status bar.
  void batchProgress(const BatchProgress& progress) override;
  void refreshList() override;
  void setHeldBack(int count) override;
  // A short word in the third panel while the send history cannot be written; the whole
  // text goes into Actions/Sms.log.
  void historyTrouble(const QString& text) override;

  // The held-back messages, for the operator's decision.
  void showHeldBack();
  int heldBackCount() const { return m_heldBack; }

  // Handlers under their given names.
  void initialize();
  void FormShow();
  bool FormCloseQuery();
  void NarvistaRibbonTabChanging(Ribbon* ribbon, int newTab, bool& Allow);
  bool TabDurumChange(int newIndex);
  void LBTemizleClick();
  void btnfilitreClick();
  void btnStdAktifClick();
  void mnuSkinsChange();
  void cbTemaClick();
  void SBAyarClick();
  void sbOtelBaglantiClick();
  void sbGorevlerClick();
  void sbRaporClick();
  void LBKapatClick();
  void btnYetkiSifreClick();
  // Brings the window to the front (the Print Screen key).
  void hotKeyPressed();

  // Applies the stored appearance (skin names in the box, "Tema" or the skin of the day).
  void applyStoredAppearance();
  // The database at start-up, once the window is on the screen: connects and sets up the
  // tables (tried again at its time while the server is out of reach), then starts scanning.
  void startDatabase();

  int hotkey_id = 0;
  QString statusText() const;
  QString progressText() const;
  bool progressMarquee() const;

  Ribbon* NarvistaRibbon;
  SplitterBar* cxSplitter1;
  QTabBar* TabDurum;
  QueueGrid* dbg;
  QStatusBar* RStatusBar;
  StatusPanels* statusPanels;  // panel 0: texts; panel 1: progBar; panel 2: empty
  MarqueeBar* progBar;
  QLabel* LBLSure;
  QComboBox* mnuSkins;
  QAction* btnBekletilen;
  QAction *LBTemizle, *sbYeni, *SBKaydet, *LBAktar, *SBAra, *btnTarama, *dxBarButton2, *LBKapat;
  QAction* sbRapor;  // the report window
  QAction *SBAyar, *sbOtelBaglanti, *sbGorevler, *btnStdAktif, *btnfilitre, *btnYetkiSifre, *cbTema;
  SkinController Skin;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QAction* command(const QString& name, const QString& caption, const QString& hint,
                   const QKeySequence& key, std::function<void()> run, bool checkable = false);
  void buildRibbon();
  // The list tab's dragged column widths, from and to the settings file.
  void loadColumnWidths(int tab);
  void saveColumnWidths(int tab);
  void commitData(QSessionManager& manager);
  // The tab's columns and order: the archive newest first, with the delivery state.
  void showTabColumns(int tab);
  void setUpDatabase();
  // A database server out of reach, in the status bar with the time of the next try.
  void showUnreachable(const QString& message);

  TFDM& m_dm;
  std::unique_ptr<TSender> m_sender;
  std::unique_ptr<HotKey> m_hotKey;
  DatasetModel* m_model = nullptr;
  DeliveryStateProxy* m_delivery = nullptr;
  int m_heldBack = 0;
  bool m_historyTrouble = false;
  void showThirdPanel();
  bool m_listRead = false;
  int m_shownTab = 0;
  QTimer m_saveWidths;
  bool m_firstShown = false;
  bool m_scanWhenSetUp = false;  // the first show's last step waits for the database
  bool m_autoStart = false;      // what "Tarama Otomatik Aktif" said for it
  bool m_closeConfirmed = false;
  bool m_badHashReported = false;
  QPointer<TFRapor> m_rapor;
  bool m_tickBoxOpen = false;  // a tick (or its error box) is under way
};
