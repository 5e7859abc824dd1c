// Placeholder until the user-dictionary lookup lands: no word is replaced.
#include "dictionaries/user_dictionary.h"

bool LookupUserDictionary(const UserDictionaryContext &, const char *, uint32_t, AnswerBuffer &, uint32_t &) {
    return false;
}
void ReleaseAnswerBuffer(AnswerBuffer &answer, const ResourceTable &resources) {
    Release(resources, answer.data);
    answer = AnswerBuffer{};
}
