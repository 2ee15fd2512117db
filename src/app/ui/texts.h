// Every text the user sees, as a (Russian, English) pair, in one table.
//
// Screens pick the pair's side by the current language at the moment they draw
// or compose a text, so labels switch at once while a status line keeps the
// language it was written in. Texts that read the same in both languages
// ("EN", "BITCOIN MAINNET", ...) are plain constants at the end.
#pragma once

#include <span>
#include <string>

namespace app {

enum class Language { Russian, English };

struct Text {
  const char* ru;
  const char* en;
};

// The side of `text` for `language`.
constexpr const char* tr(Language language, const Text& text) {
  return language == Language::Russian ? text.ru : text.en;
}

// The localised prefix, then `separator`, then the detail as status_detail
// shows it (the whole detail goes to the standard error stream when cut).
std::string tr_with_detail(Language language, const Text& prefix, const char* separator,
                           const std::string& detail);

namespace texts {

// Header (frame update).
inline constexpr Text HEADER_TITLE{"TALVO WALLET · ТОЛЬКО BITCOIN", "TALVO WALLET · BITCOIN ONLY"};
inline constexpr Text ROUTE_TOR_ON{"TOR: ВКЛ", "TOR: ON"};
inline constexpr Text ROUTE_TOR_OFF{"TOR: ВЫКЛ", "TOR: OFF"};
inline constexpr Text SUPPORT_BUTTON{"ПОДДЕРЖАТЬ", "SUPPORT"};
inline constexpr Text ROUTE_LINE_TOR{"Snowflake → Tor → Bitcoin backend",
                                     "Snowflake → Tor → Bitcoin backend"};
inline constexpr Text ROUTE_LINE_DIRECT{"Прямое подключение → Bitcoin backend",
                                        "Direct connection → Bitcoin backend"};

// Status texts of the frame update and the wallet job.
inline constexpr const char* STATUS_READY = "Готов к запуску";  // Russian only, shown at start
inline constexpr Text STATUS_ERROR{"Ошибка", "Error"};
inline constexpr Text STATUS_SYNC_COMPLETE{"Синхронизация завершена", "Sync complete"};
inline constexpr Text STATUS_OPENED_OFFLINE{"Кошелёк открыт офлайн; синхронизация не выполнена",
                                            "Wallet opened offline; sync failed"};
inline constexpr Text STATUS_ROUTE_CHANGED{"Режим сети изменён. Откройте кошелёк для синхронизации.",
                                           "Network mode changed. Open the wallet to sync."};
inline constexpr Text STATUS_PASSWORD_TOO_SHORT{"Пароль должен быть не короче 8 символов",
                                                "Password must be at least 8 characters"};
inline constexpr Text STATUS_PASSWORDS_DIFFER{"Пароли не совпадают", "Passwords do not match"};
inline constexpr Text STATUS_CONNECTING_DIRECT{"Подключение напрямую…", "Connecting directly…"};
inline constexpr Text STATUS_STARTING_TOR{"Запуск Snowflake → Tor…", "Starting Snowflake → Tor…"};
// The header's Tor progress line, before the percentage.
inline constexpr Text TOR_BOOTSTRAP{"Загрузка Tor", "Tor bootstrap"};

// Dialog titles.
inline constexpr Text SUPPORT_TITLE{"Поддержать TALVO WALLET", "Support TALVO WALLET"};
inline constexpr Text SEND_TITLE{"Отправить Bitcoin", "Send Bitcoin"};
inline constexpr Text BACKUP_TITLE{"ВАЖНО: резервная копия кошелька", "IMPORTANT: wallet backup"};
inline constexpr Text RESTORE_TITLE{"Восстановить TALVO WALLET", "Restore TALVO WALLET"};

// Start screen.
inline constexpr Text START_HEADING_OPEN{"ОТКРЫТЬ TALVO WALLET", "OPEN TALVO WALLET"};
inline constexpr Text START_HEADING_CREATE{"СОЗДАТЬ TALVO WALLET", "CREATE TALVO WALLET"};
inline constexpr Text START_NETWORK_CAPTION{"СЕТЬ", "NETWORK"};
inline constexpr Text START_PASSWORD{"Пароль", "Password"};
inline constexpr Text START_CONFIRM_PASSWORD{"Повторите пароль", "Confirm password"};
inline constexpr Text START_CONNECTING{"ПОДКЛЮЧЕНИЕ…", "CONNECTING…"};
inline constexpr Text START_OPEN_AND_SYNC{"ОТКРЫТЬ И СИНХРОНИЗИРОВАТЬ", "OPEN & SYNC"};
inline constexpr Text START_CREATE_AND_SYNC{"СОЗДАТЬ И СИНХРОНИЗИРОВАТЬ", "CREATE & SYNC"};
inline constexpr Text START_NOTE_BITCOIN{"Рабочая сеть Bitcoin Mainnet. Операции используют реальные BTC.",
                                         "Bitcoin Mainnet. Transactions use real BTC."};
inline constexpr Text START_NOTE_SIGNET{"Тестовая сеть Bitcoin Signet. Монеты не имеют стоимости.",
                                        "Bitcoin Signet test network. Coins have no value."};
inline constexpr Text START_RESTORE_BUTTON{"ВОССТАНОВИТЬ ИЗ SEED-ФРАЗЫ", "RESTORE FROM RECOVERY PHRASE"};
// Beside the main button while a wallet job runs.
inline constexpr Text START_CANCEL{"ОТМЕНА", "CANCEL"};

// Backup window.
inline constexpr Text BACKUP_INSTRUCTION{
    "Запишите 24 слова на бумаге в указанном порядке. Не отправляйте их никому и не храните в облаке.",
    "Write these 24 words on paper in order. Never share them or store them in the cloud."};
inline constexpr Text BACKUP_CONFIRM{
    "Я записал seed-фразу и понимаю, что без неё восстановление невозможно",
    "I wrote down the recovery phrase and understand it is required for recovery"};
inline constexpr Text BACKUP_DONE{"Я СОХРАНИЛ ФРАЗУ", "I SAVED THE PHRASE"};

// Phrase window (the wallet screen's SHOW PHRASE).
inline constexpr Text PHRASE_SHOW_BUTTON{"ПОКАЗАТЬ ФРАЗУ", "SHOW PHRASE"};
inline constexpr Text PHRASE_TITLE{"Seed-фраза кошелька", "Wallet recovery phrase"};
inline constexpr Text PHRASE_PROMPT{"Введите пароль кошелька, чтобы показать seed-фразу.",
                                    "Enter the wallet password to show the recovery phrase."};
inline constexpr Text PHRASE_REVEAL{"ПОКАЗАТЬ", "SHOW"};
inline constexpr Text PHRASE_CHECKING{"ПРОВЕРКА…", "CHECKING…"};
inline constexpr Text PHRASE_SHOWN_NOTE{
    "Никому не показывайте эти слова: с ними можно забрать все средства.",
    "Never show these words to anyone: they give full access to the funds."};
inline constexpr Text PHRASE_CLOSE{"ЗАКРЫТЬ", "CLOSE"};
// Restore dialog.
inline constexpr Text RESTORE_INSTRUCTION{
    "Введите BIP39 seed-фразу (12–24 слова) и выберите ту же сеть, где использовался кошелёк.",
    "Enter the BIP39 recovery phrase (12–24 words) and select the network previously used."};
inline constexpr Text RESTORE_NEW_PASSWORD{"Новый пароль", "New password"};
inline constexpr Text RESTORE_CONFIRM_PASSWORD{"Повторите пароль", "Confirm password"};
inline constexpr Text RESTORE_BUTTON{"ВОССТАНОВИТЬ И СИНХРОНИЗИРОВАТЬ", "RESTORE & SYNC"};
inline constexpr Text STATUS_WALLET_EXISTS{"Кошелёк уже существует; восстановление отменено",
                                           "A wallet already exists; restore cancelled"};
inline constexpr Text STATUS_INVALID_PHRASE{"Некорректная seed-фраза", "Invalid recovery phrase"};
inline constexpr Text STATUS_RESTORE_FAILED{"Не удалось восстановить кошелёк", "Could not restore wallet"};

// Wallet screen.
inline constexpr Text WALLET_BALANCE{"БАЛАНС", "BALANCE"};
inline constexpr Text WALLET_TRANSACTIONS{"ТРАНЗАКЦИИ", "TRANSACTIONS"};
inline constexpr Text WALLET_RECEIVE_ADDRESS{"АДРЕС ПОЛУЧЕНИЯ", "RECEIVE ADDRESS"};
inline constexpr Text WALLET_COPY_ADDRESS{"КОПИРОВАТЬ АДРЕС", "COPY ADDRESS"};
inline constexpr Text WALLET_RECEIVE{"ПОЛУЧИТЬ", "RECEIVE"};
inline constexpr Text WALLET_SEND{"ОТПРАВИТЬ", "SEND"};
inline constexpr Text WALLET_SYNC{"СИНХРОНИЗИРОВАТЬ", "SYNC"};
inline constexpr Text WALLET_CONFIRMED{"Подтверждено", "Confirmed"};
inline constexpr Text WALLET_PENDING{"Ожидает", "Pending"};
inline constexpr Text STATUS_ADDRESS_COPIED{"Адрес скопирован", "Address copied"};
inline constexpr Text STATUS_RECEIVE_SHOWN{"Адрес получения показан выше", "Receive address is shown above"};
inline constexpr Text STATUS_SYNC_AGAIN{"Введите пароль для повторной синхронизации",
                                        "Enter password to sync again"};

// History window, opened from the wallet screen's transaction counter.
inline constexpr Text HISTORY_TITLE{"История транзакций", "Transaction history"};
inline constexpr Text HISTORY_OPEN_HINT{"Показать историю транзакций", "Show transaction history"};
inline constexpr Text HISTORY_EMPTY{"Транзакций пока нет", "No transactions yet"};
inline constexpr Text HISTORY_COLUMN_TYPE{"Тип", "Type"};
inline constexpr Text HISTORY_COLUMN_AMOUNT{"Сумма, sat", "Amount, sat"};
inline constexpr Text HISTORY_COLUMN_FEE{"Комиссия, sat", "Fee, sat"};
inline constexpr Text HISTORY_COLUMN_CONFIRMATIONS{"Подтв.", "Conf."};
inline constexpr Text HISTORY_COLUMN_DATE{"Дата", "Date"};
inline constexpr Text HISTORY_COLUMN_TXID{"ID транзакции", "Transaction ID"};
inline constexpr Text HISTORY_RECEIVED{"Получено", "Received"};
inline constexpr Text HISTORY_SENT{"Отправлено", "Sent"};
inline constexpr Text HISTORY_TO_SELF{"Себе", "To self"};
inline constexpr Text HISTORY_PENDING{"ожидает", "pending"};
inline constexpr Text HISTORY_COPY{"КОПИРОВАТЬ", "COPY"};
inline constexpr Text STATUS_TXID_COPIED{"ID транзакции скопирован", "Transaction ID copied"};

// Send dialog.
inline constexpr Text SEND_RECIPIENT{"Адрес получателя", "Recipient address"};
inline constexpr Text SEND_AMOUNT{"Сумма, BTC", "Amount, BTC"};
inline constexpr Text SEND_MAX{"МАКС", "MAX"};
inline constexpr Text SEND_FEE_RATE{"Комиссия, sat/vB", "Fee rate, sat/vB"};
inline constexpr Text SEND_CONFIRM{
    "Я проверил адрес, сумму и понимаю, что перевод необратим",
    "I checked the address and amount and understand this transfer is irreversible"};
inline constexpr Text SEND_BUTTON{"ПОДПИСАТЬ И ОТПРАВИТЬ", "SIGN & BROADCAST"};
inline constexpr Text SEND_SENDING{"Отправка…", "Sending…"};
// The server's fee estimates under the fee rate, by the time to confirmation
// (1, 3 and 6 blocks), and the fee and total before signing.
inline constexpr Text SEND_HINT_1_BLOCK{"~10 мин", "~10 min"};
inline constexpr Text SEND_HINT_3_BLOCKS{"~30 мин", "~30 min"};
inline constexpr Text SEND_HINT_6_BLOCKS{"~1 ч", "~1 h"};
inline constexpr Text SEND_PREVIEW_FEE{"Комиссия", "Fee"};
inline constexpr Text SEND_PREVIEW_TOTAL{"Итого", "Total"};
inline constexpr Text STATUS_AMOUNT_ERROR{"Ошибка суммы", "Amount error"};
inline constexpr Text STATUS_FEE_RATE_INVALID{"Комиссия должна быть целым числом не меньше 1 sat/vB",
                                              "Fee rate must be an integer of at least 1 sat/vB"};
inline constexpr Text STATUS_TRANSACTION_ERROR{"Ошибка транзакции", "Transaction error"};
inline constexpr Text STATUS_BROADCAST_ERROR{"Ошибка отправки", "Broadcast error"};
inline constexpr Text STATUS_TRANSACTION_SENT{"Транзакция отправлена", "Transaction sent"};
inline constexpr Text FEE{"комиссия", "fee"};

// Support dialog.
inline constexpr Text SUPPORT_HEADING{"Добровольный BTC-донат", "Voluntary BTC donation"};
inline constexpr Text SUPPORT_COPY{"КОПИРОВАТЬ", "COPY"};
inline constexpr Text SUPPORT_CHANGE_ADDRESS{"ИЗМЕНИТЬ АДРЕС", "CHANGE ADDRESS"};
inline constexpr Text SUPPORT_INSTRUCTION{
    "Укажите BTC-адрес для добровольных донатов. Он сохранится локально рядом с кошельком.",
    "Enter a BTC address for voluntary donations. It will be stored locally next to the wallet."};
inline constexpr Text SUPPORT_SAVE_ADDRESS{"СОХРАНИТЬ АДРЕС", "SAVE ADDRESS"};
inline constexpr Text STATUS_ADDRESS_EMPTY{"Адрес не указан", "Address is empty"};
inline constexpr Text STATUS_ADDRESS_NOT_SAVED{"Не удалось сохранить адрес", "Could not save address"};
inline constexpr Text STATUS_ADDRESS_SAVED{"Адрес донатов сохранён", "Donation address saved"};

// The same in both languages.
inline constexpr const char* LANGUAGE_CODE_EN = "EN";
inline constexpr const char* LANGUAGE_CODE_RU = "RU";
inline constexpr const char* NETWORK_BITCOIN_MAINNET = "BITCOIN MAINNET";
inline constexpr const char* NETWORK_SIGNET_TEST = "SIGNET TEST";
inline constexpr const char* NETWORK_BITCOIN_SIGNET = "BITCOIN SIGNET";
inline constexpr const char* BACKEND = "Backend";
inline constexpr const char* CHANGE_ADDRESS = "Change address";
inline constexpr const char* QR_ERROR = "QR error";
inline constexpr const char* SEPARATOR_COLON = ": ";
inline constexpr const char* SEPARATOR_DOT = " · ";

// Every pair above, for checks over the whole table.
std::span<const Text> all_pairs();

}  // namespace texts
}  // namespace app
