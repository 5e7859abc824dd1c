// TextScanner placeholder: the chunk state arrives with the scanner.
#include "scanner/text_scanner.h"

TextScanner::TextScanner() = default;
TextScanner::~TextScanner() = default;
int TextScanner::Scan(ScanTarget &) { return kScanInputEnd; }
void TextScanner::InstallResources(const ResourceTable &table) { resources_ = table; }
void TextScanner::SetInput(InputStream *input) { input_ = input; }
void TextScanner::Reset(bool) {}
void TextScanner::ApplyReadSettings(int32_t, int32_t, int32_t, int32_t) {}
bool TextScanner::InputEnded() const { return true; }
