// File transfer: which files fill which slots of a "GetTraceFiles" request or an upload request, what happens to
// missing files and slots, and that no stored secret leaves the device in them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../client/ClientFixture.h"
#include "messaging/common/Stream.h"
#include "messaging/common/StreamWrapper.h"
#include "messaging/device/ClientApp.h"
#include "messaging/device/FileTransfer.h"

namespace file_transfer_test {

namespace fs = std::filesystem;
using qd::wire::QdDataType;

class FileTransferTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        ClearQueuedTraceFilesForTesting();
        ECString folder;
        ASSERT_EQ(GetQdDataDirectory(folder), 0);
        dataFolder_ = folder.GetString();
        traceFolder_ = fs::path(dataFolder_).parent_path() / "traces";
        fs::create_directories(traceFolder_);
    }
    void TearDown() override {
        ClearQueuedTraceFilesForTesting();
        ClientTest::TearDown();
    }
    static void write(const fs::path& path, const std::string& content) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    void queueTrace(const std::string& name, const std::string& content, bool create = true) {
        if (create)
            write(traceFolder_ / name, content);
        addTraceFileForUpload(traceFolder_.string(), name);
    }
    // The server's request: the slot count and the slots as outputs.
    static void serverRequest(qd::CqdParamList& list, int slots) {
        qd::CqdParam* count = list.AddNew();
        count->setName("TraceFileSlots");
        (void)count->SetLong(slots);
        for (const char* name : {"UserName", "DeviceName"}) {
            qd::CqdParam* p = list.AddNew();
            p->setName(name);
            (void)p->SetString("");
        }
        for (int n = 1; n <= slots; ++n) {
            qd::CqdParam* name = list.AddNew();
            name->setName(("TraceFileName" + std::to_string(n)).c_str());
            (void)name->SetString("");
            qd::CqdParam* file = list.AddNew();
            file->setName(("TraceFile" + std::to_string(n)).c_str());
            (void)file->SetBinary(nullptr, 0);
        }
    }
    // Name and content of each slot, as the list would send them ("" for an empty slot).
    static std::vector<std::pair<std::string, std::string>> slots(qd::CqdParamList& list, int count) {
        std::vector<std::pair<std::string, std::string>> out;
        for (int n = 1; n <= count; ++n) {
            qd::CqdString name("");
            (void)list.GetParam(("TraceFileName" + std::to_string(n)).c_str())->GetString(name);
            qd::CqdParam* file = list.GetParam(("TraceFile" + std::to_string(n)).c_str());
            std::string content;
            if (file->IsStreamValue()) {
                ECMemoryFile memory;
                qd::CqdStreamWrapper wrapper(&memory);
                // The file's bytes are what the parameter writes after its head.
                EXPECT_EQ(file->WriteAll(wrapper), 0);
                const ECArray<unsigned char>& all = memory.Data();
                const size_t head = 3 + file->getName().size() + 1 + 4;  // types, name, binary form, length
                if (static_cast<size_t>(all.GetLength()) >= head)
                    content.assign(reinterpret_cast<const char*>(all.GetRawBufferPtr()) + head,
                                   static_cast<size_t>(all.GetLength()) - head);
            }
            out.emplace_back(name.value(), content);
        }
        return out;
    }
    std::string dataFolder_;
    fs::path traceFolder_;
};

TEST_F(FileTransferTest, LogFilesTakeTheFirstSlotsAndTraceFilesTheRestBelowTheCount) {
    write(fs::path(dataFolder_) / "qdcaLog.txt.bak", "older log\n");
    for (int i = 1; i <= 8; ++i)
        queueTrace("trace" + std::to_string(i) + ".xml", "<t>" + std::to_string(i) + "</t>");
    CqdCALog::global()->Write("a line of the current log", CqdCALog::eLevel1);

    CQdcaFileTransfer transfer(kFileTransferObjectName, GetClientApp());
    qd::CqdParamList list;
    serverRequest(list, 10);
    transfer.Run("gettracefiles", list);
    const auto filled = slots(list, 10);
    EXPECT_EQ(filled[0].first, "qdcaLog.txt");
    EXPECT_NE(filled[0].second.find("a line of the current log"), std::string::npos);
    EXPECT_EQ(filled[1], (std::pair<std::string, std::string>{"qdcaLog.txt.bak", "older log\n"}));
    for (int slot = 3; slot <= 9; ++slot)
        EXPECT_EQ(filled[slot - 1].first, "trace" + std::to_string(slot - 2) + ".xml") << slot;
    EXPECT_EQ(filled[2].second, "<t>1</t>");
    EXPECT_EQ(filled[9].first, "") << "slot 10 stays empty";

    // Two slots: only the log files. One slot: nothing but the user and device names.
    qd::CqdParamList two;
    serverRequest(two, 2);
    CQdcaFileTransfer::SendTraceFiles(two, 2);
    EXPECT_EQ(slots(two, 2)[1].first, "qdcaLog.txt.bak");
    qd::CqdParamList one;
    serverRequest(one, 1);
    CQdcaFileTransfer::SendTraceFiles(one, 1);
    EXPECT_EQ(slots(one, 1)[0].first, "");
}

TEST_F(FileTransferTest, MissingFilesUseNoSlot) {
    CqdCALog::ShutdownGlobalLog();  // no messaging log file is read then: neither file exists
    fs::remove(fs::path(dataFolder_) / "qdcaLog.txt");
    write(fs::path(dataFolder_) / "qdcaLog.txt.bak", "backup only");
    queueTrace("gone.xml", "", false);
    queueTrace("twice.xml", "T");
    addTraceFileForUpload(traceFolder_.string(), "twice.xml");

    qd::CqdParamList list;
    serverRequest(list, 5);
    CQdcaFileTransfer::SendTraceFiles(list, 5);
    const auto filled = slots(list, 5);
    EXPECT_EQ(filled[0], (std::pair<std::string, std::string>{"qdcaLog.txt.bak", "backup only"}));
    EXPECT_EQ(filled[1], (std::pair<std::string, std::string>{"twice.xml", "T"}));
    EXPECT_EQ(filled[2], (std::pair<std::string, std::string>{"twice.xml", "T"}));
    EXPECT_EQ(filled[3].first, "");
    CqdCALog::InitGlobalLog();
}

TEST_F(FileTransferTest, NoStoredSecretLeavesInAnUploadedFile) {
    const std::string activation = "AC-9f1c-S";
    const std::string password = "Imap-Pw-77x";
    ASSERT_EQ(config().WriteUserProperty(PROP_ACTIVATION_CODE, activation.c_str()), CFGERR_VELKO_SUCCESS);
    ASSERT_EQ(config().WriteUserProperty(1705, password.c_str()), CFGERR_VELKO_SUCCESS);
    // A careless writer put both into the log and a trace file.
    CqdCALog::global()->Write(("code " + activation + " and " + password).c_str(), CqdCALog::eLevel1);
    queueTrace("trace.xml", "<p>" + password + password + "</p><u>yxcvbnmop</u>");  // and the upload password

    // The log uploader's request: ten declared slots, filled for ten.
    qd::CqdConnection connection;
    qd::CqdObject upload(&connection);
    CQdcaFileTransfer::AddLogUploadParams(&upload);
    EXPECT_EQ(upload.GetParamCount(), 22u);
    CQdcaFileTransfer::SendTraceFiles(*upload.GetParamList(), kLogUploadSlots);
    const auto filled = slots(*upload.GetParamList(), kLogUploadSlots);
    ASSERT_EQ(filled[0].first, "qdcaLog.txt");
    ASSERT_EQ(filled[1].first, "trace.xml") << "no backup log: the trace file follows";
    for (const auto& [name, content] : filled) {
        EXPECT_EQ(content.find(activation), std::string::npos) << name;
        EXPECT_EQ(content.find(password), std::string::npos) << name;
    }
    EXPECT_NE(filled[0].second.find("code <hidden> and <hidden>"), std::string::npos) << filled[0].second;
    EXPECT_EQ(filled[1].second, "<p><hidden><hidden></p><u><hidden></u>");
    // The stored values are untouched, and so is the file on the device.
    EXPECT_EQ(stored(PROP_ACTIVATION_CODE), activation);
    EXPECT_NE(logText().find(activation), std::string::npos);
}

}  // namespace file_transfer_test
