#pragma once
// The optional log beside the program. Creating it deletes the log of an
// earlier run; switching it on writes a fresh banner.
#include <QString>
#include <fstream>

class TAppDebug {
public:
    TAppDebug();
    ~TAppDebug();
    TAppDebug(const TAppDebug&) = delete;
    TAppDebug& operator=(const TAppDebug&) = delete;

    void SetDebug(bool on);
    // Raises AppException level 3 when the file cannot be opened.
    void Open();
    void Close();

    bool IsOpen() const { return open_; }
    const QString& FileName() const { return fileName_; }

private:
    QString fileName_;
    std::ofstream out_;
    bool open_ = false;
};
