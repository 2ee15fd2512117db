// Helpers over the text table; the table itself lives in texts.h.
#include "app/ui/texts.h"

#include <array>
#include <iostream>

#include "app/ui/status_detail.h"

namespace app {

std::string tr_with_detail(Language language, const Text& prefix, const char* separator,
                           const std::string& detail) {
  write_full_detail(std::cerr, detail);
  std::string out = tr(language, prefix);
  out += separator;
  out += status_detail(detail);
  return out;
}

namespace texts {

std::span<const Text> all_pairs() {
  static constexpr std::array pairs{
      HEADER_TITLE,
      ROUTE_TOR_ON,
      ROUTE_TOR_OFF,
      SUPPORT_BUTTON,
      ROUTE_LINE_TOR,
      ROUTE_LINE_DIRECT,
      STATUS_ERROR,
      STATUS_SYNC_COMPLETE,
      STATUS_OPENED_OFFLINE,
      STATUS_ROUTE_CHANGED,
      STATUS_PASSWORD_TOO_SHORT,
      STATUS_PASSWORDS_DIFFER,
      STATUS_CONNECTING_DIRECT,
      STATUS_STARTING_TOR,
      TOR_BOOTSTRAP,
      SUPPORT_TITLE,
      SEND_TITLE,
      BACKUP_TITLE,
      RESTORE_TITLE,
      START_HEADING_OPEN,
      START_HEADING_CREATE,
      START_NETWORK_CAPTION,
      START_PASSWORD,
      START_CONFIRM_PASSWORD,
      START_CONNECTING,
      START_OPEN_AND_SYNC,
      START_CREATE_AND_SYNC,
      START_NOTE_BITCOIN,
      START_NOTE_SIGNET,
      START_RESTORE_BUTTON,
      START_CANCEL,
      BACKUP_INSTRUCTION,
      BACKUP_CONFIRM,
      BACKUP_DONE,
      PHRASE_SHOW_BUTTON,
      PHRASE_TITLE,
      PHRASE_PROMPT,
      PHRASE_REVEAL,
      PHRASE_CHECKING,
      PHRASE_SHOWN_NOTE,
      PHRASE_CLOSE,
      RESTORE_INSTRUCTION,
      RESTORE_NEW_PASSWORD,
      RESTORE_CONFIRM_PASSWORD,
      RESTORE_BUTTON,
      STATUS_WALLET_EXISTS,
      STATUS_INVALID_PHRASE,
      STATUS_RESTORE_FAILED,
      WALLET_BALANCE,
      WALLET_TRANSACTIONS,
      WALLET_RECEIVE_ADDRESS,
      WALLET_COPY_ADDRESS,
      WALLET_RECEIVE,
      WALLET_SEND,
      WALLET_SYNC,
      WALLET_CONFIRMED,
      WALLET_PENDING,
      STATUS_ADDRESS_COPIED,
      STATUS_RECEIVE_SHOWN,
      STATUS_SYNC_AGAIN,
      HISTORY_TITLE,
      HISTORY_OPEN_HINT,
      HISTORY_EMPTY,
      HISTORY_COLUMN_TYPE,
      HISTORY_COLUMN_AMOUNT,
      HISTORY_COLUMN_FEE,
      HISTORY_COLUMN_CONFIRMATIONS,
      HISTORY_COLUMN_DATE,
      HISTORY_COLUMN_TXID,
      HISTORY_RECEIVED,
      HISTORY_SENT,
      HISTORY_TO_SELF,
      HISTORY_PENDING,
      HISTORY_COPY,
      STATUS_TXID_COPIED,
      SEND_RECIPIENT,
      SEND_AMOUNT,
      SEND_MAX,
      SEND_FEE_RATE,
      SEND_CONFIRM,
      SEND_BUTTON,
      SEND_SENDING,
      SEND_HINT_1_BLOCK,
      SEND_HINT_3_BLOCKS,
      SEND_HINT_6_BLOCKS,
      SEND_PREVIEW_FEE,
      SEND_PREVIEW_TOTAL,
      STATUS_AMOUNT_ERROR,
      STATUS_FEE_RATE_INVALID,
      STATUS_TRANSACTION_ERROR,
      STATUS_BROADCAST_ERROR,
      STATUS_TRANSACTION_SENT,
      FEE,
      SUPPORT_HEADING,
      SUPPORT_COPY,
      SUPPORT_CHANGE_ADDRESS,
      SUPPORT_INSTRUCTION,
      SUPPORT_SAVE_ADDRESS,
      STATUS_ADDRESS_EMPTY,
      STATUS_ADDRESS_NOT_SAVED,
      STATUS_ADDRESS_SAVED,
  };
  return pairs;
}

}  // namespace texts
}  // namespace app
