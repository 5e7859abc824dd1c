// Scanner: builds the TextScanner in the instance's storage and passes each call on to it.
#include "scanner/scanner.h"

#include <new>

#include "scanner/text_scanner.h"

static_assert(sizeof(TextScanner) <= Scanner::kStorage, "Scanner::kStorage must hold a TextScanner");
static_assert(alignof(TextScanner) <= alignof(std::max_align_t), "a TextScanner needs a stricter alignment");

Scanner::Scanner() { new (storage) TextScanner(); }
Scanner::~Scanner() { Get().~TextScanner(); }

TextScanner &Scanner::Get() { return *std::launder(reinterpret_cast<TextScanner *>(storage)); }
const TextScanner &Scanner::Get() const { return *std::launder(reinterpret_cast<const TextScanner *>(storage)); }

int Scanner::Scan(ScanTarget &target) { return Get().Scan(target); }
void Scanner::InstallResources(const ResourceTable &table) { Get().InstallResources(table); }
void Scanner::SetInput(InputStream *input) { Get().SetInput(input); }
void Scanner::Reset(bool fullReset) { Get().Reset(fullReset); }
void Scanner::ApplyReadSettings(int32_t spellMode, int32_t spellOn, int32_t pronOn, int32_t readMode) {
    Get().ApplyReadSettings(spellMode, spellOn, pronOn, readMode);
}
bool Scanner::InputEnded() const { return Get().InputEnded(); }
