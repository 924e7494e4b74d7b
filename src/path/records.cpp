#include "path/records.h"

#include <cstdio>

int read_move(const cl_record &r, double *numbers, row_fault &fault)
{
    if (r.cut_short) {
        std::snprintf(fault.text, sizeof fault.text, "the record goes on past the end of the file");
        return -1;
    }
    const int count = read_motion(r.arguments, numbers, 6, fault);
    if (count >= 0 && count != 3 && count != 6) {
        std::snprintf(fault.text, sizeof fault.text, "%.*s needs 3 or 6 numbers, found %d",
                      static_cast<int>(r.major.size() > 20 ? 20 : r.major.size()), r.major.data(), count);
        return -1;
    }
    return count;
}

void record_batch::add(const cl_record &r)
{
    entry e;
    e.line = r.line, e.kind = r.kind, e.from = r.from, e.count = 0;
    switch (r.kind) {
    case MOTION_RECORD: {
        row_fault fault;
        if ((e.count = read_move(r, e.numbers, fault)) < 0)
            texts.emplace_back(fault.text);
        break;
    }
    case OPERATION_START: texts.emplace_back(r.arguments); break;
    case RAPID_RECORD: break;
    case CIRCLE_RECORD: {
        if (!circles)
            return;
        row_fault fault;
        e.count = r.cut_short ? -1 : read_motion(r.arguments, e.numbers, 7, fault);
        if (r.cut_short)
            std::snprintf(fault.text, sizeof fault.text, "the record goes on past the end of the file");
        else if (e.count >= 0 && e.count < 7)
            std::snprintf(fault.text, sizeof fault.text, "CIRCLE needs 7 numbers or more, found %d", e.count);
        if (e.count < 7)
            e.count = -1, texts.emplace_back(fault.text);
        break;
    }
    case OPERATION_END:
    case NC_BLOCK: return; // not a record of a CL file
    case OTHER_RECORD:
        if (!r.cut_short)
            return;
        e.count = !r.major.empty();
        break;
    }
    entries.push_back(e);
}

void record_batch::add(const nc_block &b)
{
    entry e;
    e.line = b.line, e.kind = NC_BLOCK, e.from = b.rapid;
    if (b.motion) {
        e.count = (b.tcp ? NC_TCP : 0) | (b.arc ? NC_ARC : 0);
        for (int a = 0; a < 5; ++a)
            e.numbers[a] = b.axes[a];
    } else {
        e.count = -1;
        texts.emplace_back(b.fault);
    }
    entries.push_back(e);
}
