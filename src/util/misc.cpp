// Bits, the intrusive FIFO list and the setting mapping.
#include "camcore/util.h"

extern "C" {

// Bit helpers, a doubly linked FIFO whose nodes belong to the caller, and a mapping between two
// setting ranges. The list allocates nothing and takes no lock: nodes enter at the tail, leave at
// the head, and carry a pointer to the list that holds them. A bit number above 31 reads bit 31, a
// negative one reads as 0.
int GetBitValue(int value, int bit) {
    if (bit < 0) return 0;
    if (bit > 31) bit = 31;
    return static_cast<int>((static_cast<uint32_t>(value) >> bit) & 1u);
}

void SetBitValue(uint8_t* byte, int bit, int on) {
    if (byte == nullptr || bit < 0 || bit > 7) return;
    if (on == 1)
        *byte = static_cast<uint8_t>(*byte | (1u << bit));
    else if (on == 0)
        *byte = static_cast<uint8_t>(*byte & ~(1u << bit));
}

void vq_swap_value(uint32_t* a, uint32_t* b) {
    if (a == nullptr || b == nullptr) return;
    uint32_t t = *a;
    *a = *b;
    *b = t;
}

int OsalListInit(OsalList* list) {
    if (list == nullptr) return -1;
    list->head = nullptr;
    list->tail = nullptr;
    return 0;
}

// Only the two ends are reset. Nodes still linked keep their list field, so OsalListPush refuses
// them until it is cleared.
int OsalListClean(OsalList* list) { return OsalListInit(list); }

// The list field must be null before a node's first push; OsalListPop clears it again.
int OsalListPush(OsalList* list, OsalListNode* node) {
    if (list == nullptr || node == nullptr || node->list != nullptr) return -1;
    node->prev = list->tail;
    node->next = nullptr;
    node->list = list;
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    return 0;
}

OsalListNode* OsalListPop(OsalList* list) {
    if (list == nullptr || list->head == nullptr) return nullptr;
    OsalListNode* node = list->head;
    list->head = node->next;
    if (list->head)
        list->head->prev = nullptr;
    else
        list->tail = nullptr;
    node->prev = node->next = nullptr;
    node->list = nullptr;
    return node;
}

OsalListNode* OsalListGetHead(OsalList* list) { return list ? list->head : nullptr; }

OsalListNode* OsalListGetTail(OsalList* list) { return list ? list->tail : nullptr; }

int TranferSettingValue(int out_min, int out_max, int out_default, int in_min, int in_max, int in_value) {
    int result = out_default;
    if (in_value >= in_min && in_value <= in_max) {
        // Half the input width, rounded up: 0 to 100 gives 50. With outputs 0 to 255 and default
        // 128, input 75 gives 25/50 * 127 = 63.5, rounded to 64, so 192.
        int mid = static_cast<int>(static_cast<float>(in_max - in_min) / 2.0f + 0.5f);
        // Keeps the divisor in_max - mid from being zero, as for inputs 0 to 1, where mid is 1.
        if (mid != in_max) {
            if (in_value > mid) {
                float f = static_cast<float>(in_value - mid) / static_cast<float>(in_max - mid) *
                          static_cast<float>(out_max - out_default);
                result = out_default + static_cast<int>(f + 0.5f);
            } else if (in_value < mid) {
                float f = static_cast<float>(mid - in_value) / static_cast<float>(mid - in_min) *
                          static_cast<float>(out_default - out_min);
                result = out_default - static_cast<int>(f + 0.5f);
            }
        }
    }
    if (result < out_min) result = out_min;
    if (result > out_max) result = out_max;
    return result;
}

}  // extern "C"
