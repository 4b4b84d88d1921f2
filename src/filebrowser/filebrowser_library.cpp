// The file browser's services: file records, thumbnails and file operations.
