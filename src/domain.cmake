target_sources(korvi_core PRIVATE
    utils/console.cpp
    utils/detached.cpp
    utils/json_helpers.cpp
    utils/api_exception.cpp
    utils/country_utils.cpp
    models/server_model.cpp
    models/login_response.cpp
)
