#include "data/RowSet.h"

#include "data/EException.h"

void RowSet::saveBeforeReopen() {
  Q_EMIT aboutToReopen();
  if (state() == State::Insert && !modified()) {
    cancel();
    return;
  }
  if (state() != State::Edit && state() != State::Insert)
    return;
  try {
    post();
  } catch (const std::exception& e) {
    throw EDatabaseError(QStringLiteral("Listede kaydedilmemiş satır kaydedilemedi, liste yenilenmedi: ") +
                         exceptionText(e));
  }
}

void RowSet::leaveRow() {
  if (state() == State::Insert && !modified())
    cancel();
  else if (state() == State::Edit || state() == State::Insert)
    post();
}
