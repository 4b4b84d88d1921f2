// The pictures the program ships in its skin: every helper name the element
// page can offer lies in every size folder it offers, at that size, the
// rasters the 3D element previews with among them; the dome wizard's side
// picture is a BMP.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "core/resource_paths.h"

namespace {

TEST(ShippedSkinPictures, EveryHelperNameIsInEverySizeFolderAtThatSizeAndTheWizardPictureIsABmp) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const wxString root = resource_path("skin/keystone");
  ASSERT_TRUE(wxDir::Exists(root)) << root << ": run scripts/make-resources.sh";
  wxArrayString found;
  wxDir::GetAllFiles(root, &found, "*.png", wxDIR_FILES | wxDIR_DIRS);
  std::set<wxString> names, sizes;
  for (const wxString& f : found) {
    const wxFileName file(f);
    names.insert(file.GetName());
    sizes.insert(file.GetDirs().Last());
  }
  for (const char* name : {"Raster_White", "Raster_Black"}) EXPECT_TRUE(names.count(name)) << name;
  EXPECT_TRUE(sizes.count("1920x1080"));
  for (const wxString& size : sizes) {
    long w = 0, h = 0;
    ASSERT_TRUE(size.BeforeFirst('x').ToLong(&w) && size.AfterFirst('x').ToLong(&h)) << size;
    for (const wxString& name : names) {
      const wxString path = root + "/" + size + "/" + name + ".png";
      wxImage picture;
      ASSERT_TRUE(wxFileExists(path) && picture.LoadFile(path, wxBITMAP_TYPE_PNG)) << path;
      EXPECT_EQ(picture.GetWidth(), w) << path;
      EXPECT_EQ(picture.GetHeight(), h) << path;
    }
  }
  wxImage wizard;
  EXPECT_TRUE(wizard.LoadFile(resource_path("skin/recast/ConfSmall.bmp"), wxBITMAP_TYPE_BMP));
}

}  // namespace
