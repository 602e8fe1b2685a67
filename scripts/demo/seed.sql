-- A small hotel for the demo and the end-to-end test: the front-office tables that Ulakhan
-- reads (MISAFIR, RES) and writes (LOG), its own queue and jobs tables with the columns the
-- program creates, a few unsent messages and one automatic job for the flight reminders.
-- Dates are computed now, so that "flying today within two hours" holds when it runs.
BEGIN;

CREATE TABLE MISAFIR (
  MID INTEGER PRIMARY KEY,
  ADI TEXT,
  SOYAD TEXT,
  TEL2 TEXT);

CREATE TABLE RES (
  KNO INTEGER PRIMARY KEY,
  MID1 INTEGER REFERENCES MISAFIR(MID),
  DURUM TEXT,            -- R: reserved (expected), I: in house, C: checked out
  GUCUSK TEXT,           -- flight code
  GUCUSSAAT TEXT,        -- flight time, hh:mm:ss
  GUCUSTARIH TEXT,       -- flight date, yyyy-mm-dd
  SMSGONDERILDI INTEGER DEFAULT 0,
  MADI1 TEXT);

CREATE TABLE LOG (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  TARIH TEXT,
  SAAT TEXT,
  "TABLE" TEXT,
  "USER" TEXT,
  ISLEM TEXT,
  KAYITNO TEXT,
  DEGISIKLIK TEXT);

-- Ulakhan's own tables, as it creates them on an embedded database.
CREATE TABLE DTSMSJOBS (
  JOBID INTEGER CONSTRAINT PK_DTKSMSJOBS_ PRIMARY KEY AUTOINCREMENT NOT NULL,
  GOREVADI nvarchar(255) NULL,
  SELECTSQL ntext NULL,
  UPDATESQL ntext NULL,
  LASTEXECTIME datetime NULL,
  AKTIF int NULL);

CREATE TABLE SMS (
  ID INTEGER CONSTRAINT PK_SMS PRIMARY KEY AUTOINCREMENT NOT NULL,
  TEL nvarchar(20) NULL,
  MESAJ ntext NULL,
  DURUM smallint NULL,
  TABLENAME nvarchar(50) NULL,
  KAYITNO int NULL,
  GTARIH datetime CONSTRAINT DF_SMS_GTARIH DEFAULT (datetime('now','localtime')),
  SMSTUR nvarchar(20) NULL,
  KULLANICI nvarchar(50) NULL,
  SONUC nvarchar(500) NULL,
  OPERATORSMSID nvarchar(500) NULL,
  OPERATORSMSRESULT nvarchar(500) NULL);

INSERT INTO MISAFIR (MID, ADI, SOYAD, TEL2) VALUES
  (101, 'Ayşe',   'Yılmaz',   '+905321112233'),
  (102, 'Mehmet', 'Öztürk',   '05427654321'),
  (103, 'Şükrü',  'Çelik',    '905059998877'),
  (104, 'Gülten', 'Doğan',    '5354443322'),
  (105, 'İsmail', 'Kaya',     '2223344'),
  (106, 'Hans',   'Müller',   '+4915112345678');

INSERT INTO RES (KNO, MID1, DURUM, GUCUSK, GUCUSSAAT, GUCUSTARIH, SMSGONDERILDI, MADI1) VALUES
  -- in the reminder view: state R, flying today within two hours (or with no time yet)
  (5001, 101, 'R', 'TK2412', strftime('%H:%M:00','now','localtime','+1 hour'), date('now','localtime'), 0, 'Ayşe Yılmaz'),
  (5002, 102, 'R', 'PC1903', NULL,                              date('now','localtime'), 0, 'Mehmet Öztürk'),
  -- not in it: a later flight, another state, a short phone number, another day
  (5003, 103, 'R', 'XQ0815', strftime('%H:%M:00','now','localtime','+5 hours'), date('now','localtime'), 0, 'Şükrü Çelik'),
  (5004, 104, 'C', 'TK1980', strftime('%H:%M:00','now','localtime','+1 hour'), date('now','localtime'), 0, 'Gülten Doğan'),
  (5005, 105, 'R', 'AJ3344', strftime('%H:%M:00','now','localtime','+1 hour'), date('now','localtime'), 0, 'İsmail Kaya'),
  (5006, 106, 'R', 'LH1301', '10:15:00', date('now','localtime','+3 days'), 0, 'Hans Müller');

-- Sent two days ago: shown on the "Gönderilmişler" tab, too old for the status check.
INSERT INTO SMS (TEL, MESAJ, DURUM, KAYITNO, GTARIH, SMSTUR, KULLANICI, SONUC, OPERATORSMSID, OPERATORSMSRESULT)
VALUES ('5354443322', 'Sayın Gülten Doğan, konaklamanız için teşekkür ederiz.', 1, 5004,
        datetime('now','localtime','-2 days'), 'COU', 'ARSIV', '0|998', '998', '1');

-- Waiting to be sent: written by the front office.
INSERT INTO SMS (TEL, MESAJ, DURUM, TABLENAME, KAYITNO, GTARIH, SMSTUR, KULLANICI) VALUES
  ('5321112233', 'Sayın Ayşe Yılmaz, Ulakhan Otel''e hoş geldiniz! Oda numaranız: 214.', 0, 'RES', 5001, datetime('now','localtime'), 'CIN', 'ONBURO'),
  ('5059998877', 'Doğum gününüz kutlu olsun Şükrü Bey! Spa''da %20 indirim sizi bekliyor.', 0, 'MISAFIR', 103, datetime('now','localtime'), 'DOGUM', 'ONBURO'),
  ('5427654321', 'Evlilik yıldönümünüz kutlu olsun! Akşam yemeğiniz bizden. İyi eğlenceler.', 0, 'MISAFIR', 102, datetime('now','localtime'), 'EVLILIK', 'ONBURO'),
  ('5354443322', 'Çıkış işleminiz tamamlandı. Bizi tercih ettiğiniz için teşekkür ederiz.', 0, 'RES', 5004, datetime('now','localtime'), 'COU', 'ONBURO'),
  ('4915112345678', 'Havuz bakımı nedeniyle 14:00-16:00 arası kapalıdır. Anlayışınız için teşekkürler.', 0, NULL, NULL, datetime('now','localtime'), NULL, 'ONBURO');

-- Queues the flight reminders of ZRT_RES_SMS (a view Ulakhan creates at start) and marks
-- the reservations whose reminder is queued, so that each is sent once.
INSERT INTO DTSMSJOBS (GOREVADI, SELECTSQL, UPDATESQL, LASTEXECTIME, AKTIF) VALUES
  ('Uçuş hatırlatma',
   'INSERT INTO SMS (TEL, MESAJ, DURUM, KAYITNO, SMSTUR) SELECT TEL, MESAJ, 0, KNO, ''UCUS'' FROM ZRT_RES_SMS WHERE SMSGONDERILDI = 0',
   'UPDATE RES SET SMSGONDERILDI = 1 WHERE COALESCE(SMSGONDERILDI, 0) = 0 AND KNO IN (SELECT KAYITNO FROM SMS WHERE SMSTUR = ''UCUS'')',
   NULL, 1);

INSERT INTO LOG (TARIH, SAAT, "TABLE", "USER", ISLEM, KAYITNO, DEGISIKLIK) VALUES
  (strftime('%m.%d.%Y','now','localtime','-2 days'), '09:12:44', 'RES', 'ONBURO', 'CHECKOUT', '5004', 'C');

COMMIT;
