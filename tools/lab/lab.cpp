/*
 * Classifies a text once and fills a block with copies.
 */
#include "lab.h"

std::vector<Input> RepeatedText(const std::string& text) {
    return std::vector<Input>(kSingleTextCalls, ClassifyText(text));
}
