# The hand-over of files to a running instance goes through a local socket.
target_link_libraries(plat_ui PUBLIC Qt6::Network)
