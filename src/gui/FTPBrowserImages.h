#pragma once
// The FTP folder browser's tree pictures, drawn at run time: 17 x 14 each, in this order.
// GUI thread.
#include <wx/imaglist.h>

#include <memory>

enum FTPBrowserImage {
    IMAGE_SERVER = 0,
    IMAGE_FOLDER = 1,
    IMAGE_FOLDER_SELECTED = 2,
    IMAGE_LINK = 3,
    IMAGE_LINK_SELECTED = 4,
    IMAGE_NO_ACCESS = 5,
};

std::unique_ptr<wxImageList> MakeFTPBrowserImages();
